#!/usr/bin/env python3
"""Writes the database fixtures of tests/data from the byte layout of the file format.

versions/vNN.qeldb   one small database per readable format version (1 to 22), all describing
                     the same task list as far as their version can hold it
versions/expected.json
                     what a reader must find in each of them
seven-rules.qeldb    version 22 with a seventh rule in every task's rule list (reads as v22)
broken/*.qeldb       damaged files that must fail to load cleanly

Run it from anywhere; it rewrites the files next to itself. The output is deterministic.
"""

import datetime
import json
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
EPOCH = datetime.datetime(1899, 12, 30)


def serial(y, m, d, hh=0, nn=0):
    delta = datetime.datetime(y, m, d, hh, nn) - EPOCH
    return delta.days + delta.seconds / 86400.0


class Writer:
    def __init__(self, version):
        self.version = version
        self.out = bytearray()

    def int32(self, v):
        self.out += struct.pack('<i', v)

    def byte(self, v):
        self.out += struct.pack('<B', v)

    def double(self, v):
        self.out += struct.pack('<d', v)

    def string(self, s):
        data = s.encode('utf-8') if isinstance(s, str) else s
        self.int32(len(data))
        self.out += data

    def lines(self, lines):
        self.string(''.join(line + '\r\n' for line in lines))


def gid(n):
    return '{%08X-0000-4000-8000-%012X}' % (0x11110000 + n, n)


CAT_WORK, CAT_REPORTS, CAT_HOME = gid(1), gid(2), gid(3)
MISSING_CATEGORY = gid(0xDEAD)
T1, T2, T3, T4 = gid(0x101), gid(0x102), gid(0x103), gid(0x104)
R1, R2 = gid(0x201), gid(0x202)

DUE1 = serial(2026, 3, 2, 14, 30)
DUE2 = serial(2026, 3, 4, 10, 0)
DUE3 = serial(2026, 1, 1)
CREATED = serial(2026, 1, 5, 8, 0)
OPENED = serial(2026, 1, 6, 9, 0)
COMPLETED = serial(2026, 1, 7, 10, 0)
MODIFIED = serial(2026, 1, 8, 11, 0)

WEEKDAY_WEDNESDAY = 3

# ---------------------------------------------------------------- rules


def rule_body(w, kind, start, end_kind=0, repeat=10, end_date=None, weekdays=None):
    w.double(start)
    w.int32(end_kind)
    w.int32(repeat)
    w.double(end_date if end_date is not None else start)
    if kind == 0:
        w.int32(1)
        w.int32(0)
    elif kind == 1:
        w.int32(1)
    elif kind == 2:
        w.int32(0)  # wkEvery
        w.int32(1)
        for _ in range(12):
            w.byte(1)
        for day in range(1, 8):
            w.byte(1 if weekdays is None or day in weekdays else 0)
        for _ in range(5):
            w.byte(1)
    elif kind == 3:
        w.int32(1)
        for _ in range(12):
            w.byte(1)
    elif kind == 4:
        w.int32(1)


def rule_list(w, start, weekdays=None, extra_kind=None):
    kinds = list(range(6))
    if extra_kind is not None:
        kinds.append(extra_kind)
    w.int32(len(kinds))
    for kind in kinds:
        w.int32(kind)
        rule_body(w, kind if kind < 6 else 1, start, weekdays=weekdays if kind == 2 else None)


# ---------------------------------------------------------------- sections


def categories(w):
    def record(cid, name, image, expanded, children):
        w.string(cid)
        w.string(name)
        w.int32(image)
        if w.version >= 21:
            w.int32(len(expanded))
            for key in sorted(expanded):
                w.int32(key)
                w.byte(expanded[key])
        w.int32(len(children))
        for child in children:
            record(*child)

    roots = [
        (CAT_WORK, 'Work', 0, {0: 1, 1: 0}, [(CAT_REPORTS, 'Reports', 2, {}, [])]),
        (CAT_HOME, 'Home', 1, {0: 0, 1: 1}, []),
    ]
    w.int32(len(roots))
    for root in roots:
        record(*root)


TASKS = [
    # id, name, note, priority, is_due, due, done, category, reminder, complete, status, link, weekly
    (T1, 'Write report', ['Line one', 'Line two'], 3, 1, DUE1, 0, CAT_REPORTS, 1, 0, 1,
     'https://example.com/report', False),
    (T2, 'Weekly meeting', [], 2, 1, DUE2, 0, CAT_WORK, 0, 40, 0, '', True),
    (T3, 'Archive old mail', [], 1, 0, DUE3, 1, CAT_HOME, 0, 100, 5, '', False),
    (T4, 'Open at full', ['Only line'], 4, 0, DUE3, 0, MISSING_CATEGORY, 0, 100, 1, '', False),
]


def task_record(w, task, extra_rule_kind=None):
    (tid, name, note, priority, is_due, due, done, category, reminder, complete, status, link, weekly) = task
    w.string(tid)
    w.string(name)
    w.lines(note)
    w.byte(priority)
    w.byte(is_due)
    w.double(due)
    w.byte(done)
    w.string(category)
    w.byte(reminder)
    w.double(serial(2026, 3, 2))   # ReminderDate
    w.double(0.5)                  # ReminderTime, 12:00
    w.string('ding.wav' if reminder else '')
    w.string('boss@example.com' if reminder else '')
    w.byte(0)                      # ReminderMsgBox
    w.int32(complete)
    w.byte(status)
    w.double(CREATED)
    w.double(OPENED)
    w.double(COMPLETED)
    w.double(MODIFIED)
    w.string(link)
    if w.version >= 12:
        rule_list(w, due, weekdays={WEEKDAY_WEDNESDAY} if weekly else None, extra_kind=extra_rule_kind)
        w.int32(2 if weekly else 5)  # ActiveRuleKind
        w.int32(2)                   # LastRecurrenceKind
    if w.version >= 13:
        w.int32(1 if reminder else 0)  # ReminderKind
        w.int32(30)
        w.int32(0)
        w.double(due)                  # AlarmBaseDate
        w.double(due - 30 / 1440.0 if reminder else 0.0)
    if w.version >= 14:
        w.double(due)                  # StoredDueDate
    if w.version >= 17:
        w.lines(['{\\rtf1\\ansi ' + '\\par '.join(note) + '}'] if note else [])
    if w.version >= 18:
        w.double(0.5)
        w.double(0.25)


def tasks(w, extra_rule_kind=None):
    w.int32(len(TASKS))
    for task in TASKS:
        task_record(w, task, extra_rule_kind)


def legacy_filter(w):
    w.byte(1)
    w.double(45000.0)
    w.byte(0)
    w.int32(2)
    w.string('legacy one')
    w.string('legacy two')


def condition(w, cls, cid, field, pinned, body):
    w.string(cls)
    w.string(cid)
    w.string(field)
    w.byte(1)
    w.byte(pinned)
    body(w)


def array_body(keys, hide_empty):
    def body(w):
        if w.version >= 20:
            w.int32(hide_empty)
        w.int32(len(keys))
        for key, caption in keys:
            w.string(key)
            w.string(caption)
    return body


def date_body(mode, period, show_empty):
    def body(w):
        w.int32(mode)
        w.double(0.0)
        w.double(0.0)
        w.double(0.0)
        w.int32(period)
        w.int32(0)
        if w.version > 21:
            w.byte(show_empty)
    return body


def filter_manager(w, class_name_of_date='TTMFilterItemField_Date'):
    w.string(gid(0x301))
    w.string('')
    # the work item
    w.string(gid(0x302))
    w.string('WorkItem')
    w.int32(2)
    condition(w, 'TTMFilterItemField_Array', gid(0x303), 'FCategory', 1, array_body([(CAT_REPORTS, '')], 1))
    condition(w, class_name_of_date, gid(0x304), 'FDueDate', 0, date_body(1, 6, 1))
    # one preset
    w.int32(1)
    w.string(gid(0x305))
    w.string('High priority')
    w.int32(3)
    condition(w, 'TTMFilterItemField_Array', gid(0x306), 'FPriority', 0,
              array_body([('3', 'High'), ('4', 'Highest')], 0))
    condition(w, 'TTMFilterItemField_String', gid(0x307), 'FTaskName', 0, lambda w: w.string('report'))
    condition(w, 'TTMFilterItemField_Integer', gid(0x308), 'FDone', 0, lambda w: (w.int32(0), w.byte(1)))


RESOURCES = [
    (R1, 'Alice', 'alice@example.com', '1 Main St', '555-0100', 'Lead', 'alice.html', 'Dev'),
    (R2, 'Bob', 'bob@example.com', '', '', 'Tester', 'bob.html', ''),
]


def resources(w):
    w.int32(len(RESOURCES))
    for (rid, name, mail, address, phone, job, ftp, department) in RESOURCES:
        w.string(rid)
        w.string(name)
        w.string(mail)
        w.string(address)
        w.string(phone)
        w.string(job)
        if w.version >= 9:
            w.string(ftp)
        if w.version >= 11:
            w.string(department)


ASSIGNMENTS = [(gid(0x401), R1, T1), (gid(0x402), R2, T1), (gid(0x403), R1, T2), (gid(0x404), R2, '')]


def assignments(w, resource_override=None):
    w.int32(len(ASSIGNMENTS))
    for (aid, rid, tid) in ASSIGNMENTS:
        w.string(aid)
        w.string('')
        w.string(resource_override or rid)
        w.string(tid)


def layouts(w):
    w.int32(1)
    w.string('Default Task View Layout')
    w.int32(0)
    w.int32(2)
    for name, visible, width, group in [('gridTaskViewColumnTasksName', 1, 250, -1),
                                        ('gridTaskViewColumnTaskStatus', 1, 90, 0)]:
        w.string(name)
        w.byte(visible)
        w.int32(width)
        w.int32(group)
    w.lines(['2=1'])
    w.string('Default Task View Layout')
    w.string('')


def current_layout(version, app_kind=2, **damage):
    w = Writer(version)
    w.int32(version)
    w.byte(app_kind)
    w.byte(0)
    w.string('')
    categories(w)
    tasks(w, damage.get('extra_rule_kind'))
    if version <= 18:
        legacy_filter(w)
    else:
        filter_manager(w, damage.get('date_class', 'TTMFilterItemField_Date'))
    if version >= 8:
        resources(w)
        assignments(w, damage.get('assignment_resource'))
    if version >= 10:
        layouts(w)
    return bytes(w.out)


OLD_TASKS = [
    # name, note, priority byte, is_due, due, done, category number, reminder, complete
    ('Write report', 'Line one\r\nLine two\r\n', 2, 1, DUE1, 0, 1, 1, 50),
    ('Old high', '', 130, 0, DUE3, 1, 9, 0, 100),
]


def older_layout(version, category_numbers=(1, 2)):
    w = Writer(version)
    w.int32(version)
    if version >= 4:
        w.byte(0)
        w.string('')
    w.int32(0)
    w.int32(2)
    for number, (name, image) in zip(category_numbers, [('Work', 0), ('Home', 1)]):
        w.int32(number)
        w.string(name)
        w.int32(image)
    w.int32(len(OLD_TASKS))
    for (name, note, priority, is_due, due, done, category, reminder, complete) in OLD_TASKS:
        w.int32(0)
        w.string(name)
        w.string(note)
        w.byte(priority)
        w.byte(is_due)
        w.double(due)
        w.byte(done)
        w.int32(category)
        w.byte(reminder)
        w.double(serial(2026, 3, 2))
        w.double(0.5)
        w.string('ding.wav' if reminder else '')
        if version >= 3:
            w.int32(complete)
        if version >= 5:
            w.string('boss@example.com' if reminder else '')
        if version >= 6:
            w.byte(0)
    return bytes(w.out)


# ---------------------------------------------------------------- expectations


def expected_current(version):
    recurring = version >= 12
    tasks = [
        {'id': T1, 'name': 'Write report', 'note': ['Line one', 'Line two'], 'priority': 3, 'status': 1,
         'complete': 1, 'done': False, 'category': 'Reports', 'isReminder': True, 'isDueDate': True,
         'dueDate': DUE1, 'activeRuleKind': 5, 'reminderKind': 1 if version >= 13 else 0,
         'alarmTime': DUE1 - 30 / 1440.0 if version >= 13 else None,
         'richNote': ['{\\rtf1\\ansi Line one\\par Line two}'] if version >= 17 else ['Line one', 'Line two'],
         'estimatedTime': 0.5 if version >= 18 else 0.0, 'hyperlink': 'https://example.com/report'},
        {'id': T2, 'name': 'Weekly meeting', 'priority': 2, 'status': 0, 'complete': 40, 'done': False,
         'category': 'Work', 'isReminder': False, 'isDueDate': True, 'dueDate': DUE2,
         'activeRuleKind': 2 if recurring else 5},
        {'id': T3, 'name': 'Archive old mail', 'priority': 1, 'status': 5, 'complete': 100, 'done': True,
         'category': 'Home', 'isReminder': False, 'isDueDate': False},
        {'id': T4, 'name': 'Open at full', 'priority': 4, 'status': 1, 'complete': 99, 'done': False,
         'category': None},
    ]
    for t in tasks:
        t.update({'dateCreated': CREATED, 'dateOpened': OPENED, 'dateCompleted': COMPLETED,
                  'dateModified': MODIFIED})
    return {
        'version': version,
        'categories': ['Work', 'Reports', 'Home'],
        'workExpanded': (1 if version >= 21 else 0),
        'tasks': tasks,
        'resources': ['Alice', 'Bob'] if version >= 8 else [],
        'departments': (['Dev', ''] if version >= 11 else ['', '']) if version >= 8 else [],
        'ftpFileNames': (['alice.html', 'bob.html'] if version >= 9 else ['', '']) if version >= 8 else [],
        'assignments': 4 if version >= 8 else 0,
        'assignedToFirstTask': ['Alice', 'Bob'] if version >= 8 else [],
        'layouts': 1 if version >= 10 else 0,
        'presets': ['High priority'] if version >= 19 else [],
        'categoryHideEmpty': 1 if version >= 20 else 0,
        'dueDateShowEmpty': version >= 22,
    }


def expected_older(version):
    return {
        'version': version,
        'categories': ['Work', 'Home'],
        'tasks': [
            {'name': 'Write report', 'note': ['Line one', 'Line two'], 'priority': 3,
             'status': 1 if version >= 3 else 0, 'complete': 50 if version >= 3 else 0, 'done': False,
             'category': 'Work', 'isReminder': True, 'isDueDate': True, 'dueDate': DUE1,
             'reminderEMail': 'boss@example.com' if version >= 5 else ''},
            {'name': 'Old high', 'priority': 3, 'done': True, 'category': None, 'isDueDate': False,
             'complete': 100, 'status': 5},
        ],
    }


# ---------------------------------------------------------------- output


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f:
        f.write(data)


def main():
    expected = {}
    for version in range(1, 23):
        data = older_layout(version) if version < 7 else current_layout(version)
        write(os.path.join(HERE, 'versions', 'v%02d.qeldb' % version), data)
        expected['v%02d' % version] = expected_older(version) if version < 7 else expected_current(version)
    with open(os.path.join(HERE, 'versions', 'expected.json'), 'w') as f:
        json.dump(expected, f, indent=1, sort_keys=True)
        f.write('\n')

    good = current_layout(22)
    broken = {
        'application-kind-3': current_layout(22, app_kind=3),
        'rule-kind-7': current_layout(22, extra_rule_kind=7),
        'unknown-filter-class': current_layout(22, date_class='TTMFilterItemField_Bogus'),
        'assignment-without-resource': current_layout(22, assignment_resource=gid(0xBAD)),
        'repeated-category-number': older_layout(5, category_numbers=(1, 1)),
        # offset 10 holds the number of top-level categories, 14 the length of the first identifier
        'absurd-string-length': good[:14] + struct.pack('<i', 0x7FFFFFF0) + good[18:],
        'negative-category-count': good[:10] + struct.pack('<i', -5) + good[14:],
        'only-version': good[:4],
        'truncated-header': good[:7],
        'truncated-in-categories': good[:60],
        'truncated-in-tasks': good[:len(good) // 3],
        'truncated-in-filter': good[:len(good) * 2 // 3],
        'truncated-before-layouts': good[:len(good) - 120],
        'truncated-last-byte': good[:-1],
    }
    # The task count sits right after the category section; find it by writing that section alone.
    w = Writer(22)
    categories(w)
    task_count_at = 4 + 1 + 1 + 4 + len(w.out)
    broken['huge-task-count'] = good[:task_count_at] + struct.pack('<i', 1_000_000_000) + good[task_count_at + 4:]
    for name, data in broken.items():
        write(os.path.join(HERE, 'broken', name + '.qeldb'), data)

    # More categories than any team keeps: refused before a tree is built that takes minutes to remove.
    w = Writer(22)
    w.int32(22)
    w.byte(2)
    w.byte(0)
    w.string('')
    w.int32(10001)
    for n in range(10001):
        w.string(gid(0x10000 + n))
        w.string('c')
        w.int32(0)
        w.int32(0)
        w.int32(0)
    write(os.path.join(HERE, 'broken', 'too-many-categories.qeldb'), bytes(w.out))

    # A rule list of seven entries: the seventh is read and dropped, and reading goes on.
    write(os.path.join(HERE, 'seven-rules.qeldb'), current_layout(22, extra_rule_kind=1))


if __name__ == '__main__':
    main()
