#!/usr/bin/env python3
"""Reads an exported QELXML file with Python's own XML parser and prints what it holds as JSON,
so that tests check the export with a reader other than the one that wrote it."""

import base64
import json
import sys
import xml.etree.ElementTree as ET


def text(node, name):
    child = node.find(name)
    return None if child is None else (child.text or '')


def category(node):
    sub = node.find('SubCategories')
    return {
        'id': text(node, 'id'),
        'name': text(node, 'name'),
        'image': text(node, 'ImageIndex'),
        'children': [category(c) for c in sub.findall('Category')] if sub is not None else [],
    }


def main(path):
    root = ET.parse(path).getroot()
    body = root.find('Body')
    cat_root = body.find('CategoryManager/CategoryRoot')
    sub = cat_root.find('SubCategories')
    tasks = []
    for t in body.findall('TaskManager/Tasks/Task'):
        entry = {child.tag: (child.text or '') for child in t}
        entry['NotePlainText'] = base64.b64decode(entry['NotePlainText']).decode('utf-8')
        entry['NoteRTFText'] = base64.b64decode(entry['NoteRTFText']).decode('utf-8')
        entry['order'] = [child.tag for child in t]
        tasks.append(entry)
    out = {
        'root': root.tag,
        'header': {c.tag: c.text for c in root.find('Header')},
        'categories': [category(c) for c in sub.findall('Category')] if sub is not None else [],
        'hasTasksElement': body.find('TaskManager/Tasks') is not None,
        'tasks': tasks,
        'resources': [{c.tag: (c.text or '') for c in r} for r in body.findall('ResourceManager/Resources/Resource')],
        'hasResourcesElement': body.find('ResourceManager/Resources') is not None,
        'assignments': [{c.tag: (c.text or '') for c in a}
                        for a in body.findall('AssignmentManager/Assignments/Assignment')],
        'hasAssignmentsElement': body.find('AssignmentManager/Assignments') is not None,
    }
    json.dump(out, sys.stdout)


if __name__ == '__main__':
    main(sys.argv[1])
