#!/usr/bin/env python3
"""CSV task files and HTML task reports checked with real readers and writers: Python's csv module
reads our export and writes odd files we import; its HTML parser reads our report back."""

import csv
import html.parser
import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest

CLI = os.environ['QEL_CLI']
NOW = ['--now', '2026-03-02 10:00']
COLUMNS = ['id', 'name', 'priority', 'due_date', 'estimated_time', 'actual_time', 'done', 'category',
           'reminder_datetime', 'reminder_file', 'complete', 'daysLeft', 'status', 'reminder_msgbox',
           'link_file', 'note', 'note_rtf', 'date_created', 'date_opened', 'date_modified', 'date_completed']
NASTY_NAME = '<script>alert("x")</script> & "co", l\u00e9a\u2019s'


def run(*args, check=True):
    result = subprocess.run([CLI, *NOW, *args], capture_output=True, text=True, timeout=300)
    if check and result.returncode != 0:
        raise AssertionError('%s failed (%d): %s' % (args, result.returncode, result.stderr))
    return result


def read_csv(path):
    with open(path, 'rb') as f:
        raw = f.read()
    return raw, list(csv.reader(io.StringIO(raw.decode('utf-8'), newline='')))


class Report(html.parser.HTMLParser):
    """The report's structure: start tags in order, table rows as lists of cell texts, and the links."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags, self.rows, self.links, self.title = [], [], [], ''
        self._cell = None
        self._in_title = False

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'tr':
            self.rows.append([])
        elif tag in ('td', 'th'):
            self._cell = ''
        elif tag == 'a':
            self.links.append(dict(attrs).get('href'))
        elif tag == 'title':
            self._in_title = True

    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self._cell is not None:
            self.rows[-1].append(self._cell.strip())
            self._cell = None
        elif tag == 'title':
            self._in_title = False

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data
        if self._in_title:
            self.title += data.strip()


def parse_report(path):
    with open(path, encoding='utf-8') as f:
        report = Report()
        report.feed(f.read())
        report.close()
    return report


class ExchangeTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='qel-exchange-')
        self.db = self.path('demo.qeldb')
        run('demo', self.db, '--tasks', '60', '--seed', '7')

    def tearDown(self):
        shutil.rmtree(self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def dump(self):
        return json.loads(run('dump', self.db).stdout)

    def write_csv(self, name, rows, encoding='utf-8', lineterminator='\r\n'):
        target = self.path(name)
        with open(target, 'w', encoding=encoding, newline='') as f:
            csv.writer(f, quoting=csv.QUOTE_ALL, lineterminator=lineterminator).writerows(rows)
        return target

    def test_export_is_read_by_the_csv_module_and_follows_the_format_to_the_byte(self):
        out = self.path('all.csv')
        run('export-csv', self.db, out)
        raw, rows = read_csv(out)
        self.assertFalse(raw.startswith(b'\xef\xbb\xbf'))
        self.assertEqual(rows[0], COLUMNS)
        tasks = self.dump()['tasks']
        self.assertEqual(len(rows), 1 + len(tasks))
        self.assertTrue(all(len(row) == 21 for row in rows))
        self.assertEqual([row[0] for row in rows[1:]], [t['id'] for t in tasks])
        self.assertEqual([row[1] for row in rows[1:]], [t['name'] for t in tasks])
        self.assertEqual([row[15] for row in rows[1:]], [t['note'] for t in tasks])
        # Every field quoted, quotes doubled, records ended by a lone carriage return: writing the rows
        # again that way gives the same bytes.
        again = io.StringIO(newline='')
        csv.writer(again, quoting=csv.QUOTE_ALL, lineterminator='\r').writerows(rows)
        self.assertEqual(again.getvalue().encode('utf-8'), raw)

        chosen = [tasks[5]['id'], tasks[2]['id']]
        some = self.path('some.csv')
        run('export-csv', self.db, some, '--ids', *chosen)
        self.assertEqual([row[0] for row in read_csv(some)[1][1:]], chosen)
        self.assertEqual(run('export-csv', self.db, some, '--ids', '{nope}', check=False).returncode, 1)

    def test_reimporting_the_export_updates_every_task_in_place(self):
        out = self.path('all.csv')
        run('export-csv', self.db, out)
        before = self.dump()
        result = json.loads(run('import-csv', self.db, out).stdout)
        self.assertEqual((result['created'], result['updated']), (0, len(before['tasks'])))
        after = self.dump()
        self.assertEqual(len(after['tasks']), len(before['tasks']))
        self.assertEqual([t['categoryId'] for t in after['tasks']], [t['categoryId'] for t in before['tasks']])
        again = self.path('again.csv')
        run('export-csv', self.db, again)
        with open(out, 'rb') as a, open(again, 'rb') as b:
            self.assertEqual(a.read(), b.read())

    def test_odd_files_written_by_another_program_import(self):
        existing = self.dump()['tasks'][0]
        rows = [
            ['id', 'note', 'owner', 'name', 'category', 'priority', 'due_date', 'done', 'estimated_time'],
            ['', 'line 1\nline "2"\r\nline, 3', 'someone', NASTY_NAME, 'Imported \u00fcber', 'High',
             '2026-03-09 17:30:00', 'False', '0.5'],
            [existing['id'].lower(), '', '', 'Updated in place', 'Not for existing tasks', 'Urgent', '', 'True',
             'n/a'],
            ['', '', '', 'Second import', 'Imported \u00fcber', 'highest', '', '', ''],
        ]
        path = self.write_csv('odd.csv', rows)
        result = json.loads(run('import-csv', self.db, path).stdout)
        self.assertEqual((result['created'], result['updated']), (2, 1))
        dump = self.dump()
        by_name = {t['name']: t for t in dump['tasks']}
        new = by_name[NASTY_NAME]
        self.assertEqual(new['note'], 'line 1\r\nline "2"\r\nline, 3\r\n')
        self.assertEqual(new['priority'], 3)
        self.assertTrue(new['isDueDate'])
        self.assertEqual(new['estimatedTime'], 0.5)
        categories = [c for c in dump['categories'] if c['name'] == 'Imported \u00fcber']
        self.assertEqual(len(categories), 1)
        self.assertNotIn('Not for existing tasks', [c['name'] for c in dump['categories']])
        self.assertEqual(by_name['Second import']['categoryId'], categories[0]['id'])
        self.assertEqual(by_name['Second import']['priority'], 2)  # "highest" is no priority name
        updated = by_name['Updated in place']
        self.assertEqual(updated['id'], existing['id'])
        self.assertEqual(updated['categoryId'], existing['categoryId'])
        self.assertTrue(updated['done'])
        self.assertEqual(updated['estimatedTime'], 0)

        legacy = self.write_csv('legacy.csv', [['name'], ['Caf\u00e9 \u20ac']], encoding='cp1252',
                                lineterminator='\n')
        run('import-csv', self.db, legacy)
        self.assertIn('Caf\u00e9 \u20ac', [t['name'] for t in self.dump()['tasks']])

    def test_hostile_files_fail_cleanly_and_change_nothing(self):
        cases = {
            'unterminated.csv': b'"name","category"\r\n"a","New"\r\n"b","never closed\r\n',
            'too-many-fields.csv': b'"name"\r\n"a"\r\n' + b','.join([b'"x"'] * 100000) + b'\r\n',
        }
        with open(self.db, 'rb') as f:
            original = f.read()
        for name, content in cases.items():
            with self.subTest(name=name):
                with open(self.path(name), 'wb') as f:
                    f.write(content)
                result = run('import-csv', self.db, self.path(name), check=False)
                self.assertEqual(result.returncode, 1)
                self.assertIn('The file cannot be imported', result.stderr)
                with open(self.db, 'rb') as f:
                    self.assertEqual(f.read(), original)
        self.assertEqual(run('import-csv', self.db, self.path('missing.csv'), check=False).returncode, 1)

        nul = self.path('nul.csv')
        with open(nul, 'wb') as f:
            f.write(b'"name"\r"nu\x00ll"\r\n"x\x00"\n')
        self.assertEqual(json.loads(run('import-csv', self.db, nul).stdout)['created'], 2)
        names = [t['name'] for t in self.dump()['tasks']]
        self.assertIn('null', names)
        self.assertIn('x', names)

    def test_report_escapes_task_texts_and_has_the_table_structure(self):
        path = self.write_csv('nasty.csv', [['name', 'link_file', 'note'],
                                            [NASTY_NAME, 'javascript:alert(1)', '<b>bold?</b>'],
                                            ['Plain', 'https://example.org/?a=1&b=2', '']])
        run('import-csv', self.db, path)
        tasks = self.dump()['tasks']
        report_path = self.path('report.html')
        run('report-html', self.db, report_path, '--title', 'All <tasks>')
        report = parse_report(report_path)
        self.assertNotIn('script', report.tags)
        self.assertNotIn('b', report.tags)
        self.assertEqual(report.title, 'All <tasks>')
        self.assertEqual(report.tags[:7], ['html', 'head', 'meta', 'title', 'body', 'h3', 'table'])
        header, body = report.rows[0], report.rows[1:]
        self.assertEqual(len(header), 21)  # every column but the note
        self.assertEqual(header[3], 'Name')
        self.assertEqual(header[7], 'Due Date&Time')
        task_rows = [row for row in body if len(row) == 21]
        note_rows = [row for row in body if len(row) == 1]
        self.assertEqual(len(task_rows), len(tasks))
        self.assertEqual(len(note_rows), len([t for t in tasks if t['note']]))
        self.assertEqual(len(task_rows) + len(note_rows), len(body))
        self.assertEqual([row[3] for row in task_rows][-2:], [NASTY_NAME, 'Plain'])
        self.assertIn('<b>bold?</b>', [row[0] for row in note_rows])
        self.assertNotIn('javascript:alert(1)', report.links)
        self.assertIn('https://example.org/?a=1&b=2', report.links)

        only_name = self.path('names.html')
        run('report-html', self.db, only_name, '--columns', '0001' + '0' * 18)
        self.assertEqual(parse_report(only_name).rows[0], ['Name'])

    def test_resource_report_lists_its_open_tasks_in_to_do_order(self):
        dump = self.dump()
        resource = dump['resources'][0]
        assigned = {a['taskId'] for a in dump['assignments'] if a['resourceId'] == resource['id']}
        open_tasks = [t for t in dump['tasks'] if t['id'] in assigned and not t['done']]
        expected = sorted(open_tasks, key=lambda t: (t['dueDate'], t['priority'], t['name'].upper()))
        report_path = self.path('resource.html')
        result = json.loads(run('report-html', self.db, report_path, '--resource', resource['name']).stdout)
        self.assertEqual(result['tasks'], len(open_tasks))
        report = parse_report(report_path)
        self.assertEqual(report.title, "To Do List for '%s'" % resource['name'])
        if len(open_tasks) > 1:
            ids = [row[0] for row in report.rows[1:] if len(row) == 21]
            self.assertEqual(ids, [t['id'] for t in expected])


if __name__ == '__main__':
    unittest.main()
