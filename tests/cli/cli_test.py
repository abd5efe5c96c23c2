#!/usr/bin/env python3
"""Drives qeltasks-cli as scripts would: exit codes, JSON output and the files it writes."""

import base64
import json
import os
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ET

CLI = os.environ['QEL_CLI']
DATA = os.path.join(os.environ['QEL_SOURCE_DIR'], 'tests', 'data')
NOW = ['--now', '2026-03-02 10:00']


def run(*args, check=True):
    result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120)
    if check and result.returncode != 0:
        raise AssertionError('%s failed (%d): %s' % (args, result.returncode, result.stderr))
    return result


class CliTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='qel-cli-')

    def tearDown(self):
        shutil.rmtree(self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def copy(self, source, name='db.qeldb'):
        target = self.path(name)
        shutil.copyfile(source, target)
        return target

    def test_exit_codes(self):
        cases = [
            (['info'], 2),
            (['frobnicate', 'x'], 2),
            (['--now', 'yesterday', 'info', 'x'], 2),
            (['info', self.path('missing.qeldb')], 3),
            (['info', os.path.join(DATA, 'broken', 'rule-kind-7.qeldb')], 3),
            (['demo', self.path('x.qeldb'), '--tasks', 'many'], 2),
        ]
        for args, code in cases:
            with self.subTest(args=args):
                self.assertEqual(run(*args, check=False).returncode, code)
        self.assertIn('Error while reading file.', run('info', self.path('missing.qeldb'), check=False).stderr)

    def test_demo_is_deterministic_and_described_by_info(self):
        first, second = self.path('a.qeldb'), self.path('b.qeldb')
        run(*NOW, 'demo', first, '--tasks', '120', '--seed', '5')
        run(*NOW, 'demo', second, '--tasks', '120', '--seed', '5')
        with open(first, 'rb') as a, open(second, 'rb') as b:
            self.assertEqual(a.read(), b.read())
        info = json.loads(run('info', first).stdout)
        self.assertEqual(info['formatVersion'], 22)
        self.assertEqual(info['applicationKind'], 2)
        self.assertFalse(info['password'])
        self.assertEqual(info['tasks'], 120)
        self.assertGreaterEqual(info['categories'], 10)
        self.assertEqual(info['resources'], 10)

    def test_demo_without_now_is_built_around_today(self):
        db = self.path('today.qeldb')
        run('demo', db, '--tasks', '200')
        # Serial day numbers count from 1899-12-30, as the dump gives them.
        today = (time.time() - time.timezone) / 86400 + 25569
        due = [t['dueDate'] for t in json.loads(run('dump', db).stdout)['tasks'] if t['isDueDate']]
        self.assertTrue(due)
        self.assertTrue(any(d < today for d in due), 'some tasks are overdue')
        self.assertTrue(any(d > today for d in due), 'some tasks are still ahead')
        self.assertLess(max(abs(d - today) for d in due), 400, 'every due date is near today')

    def test_dump_round_trips_every_value(self):
        db = self.copy(os.path.join(DATA, 'versions', 'v22.qeldb'))
        dump = json.loads(run(*NOW, 'dump', db).stdout)
        self.assertEqual([c['name'] for c in dump['categories']], ['Work', 'Home'])
        self.assertEqual(dump['categories'][0]['children'][0]['name'], 'Reports')
        task = dump['tasks'][0]
        self.assertEqual(task['name'], 'Write report')
        self.assertEqual(task['note'], 'Line one\r\nLine two\r\n')
        self.assertEqual(task['complete'], 1)  # stored "Open" at 0 % loads at 1 %
        self.assertEqual(len(task['rules']), 6)
        self.assertEqual(dump['tasks'][1]['rules'][2]['weekDays'], [3])
        self.assertEqual(dump['filter']['presets'][0]['name'], 'High priority')
        self.assertEqual(len(dump['resources']), 2)
        # Converting and dumping again gives the same values: date-times survive as exact numbers.
        run(*NOW, 'convert', db, self.path('out.qeldb'))
        again = json.loads(run(*NOW, 'dump', self.path('out.qeldb')).stdout)
        self.assertEqual(again['tasks'], dump['tasks'])
        self.assertEqual(again['filter'], dump['filter'])

    def test_convert_old_file_in_place(self):
        db = self.copy(os.path.join(DATA, 'versions', 'v05.qeldb'))
        out = json.loads(run('convert', db).stdout)
        self.assertEqual(out['from'], 5)
        with open(db, 'rb') as f:
            self.assertEqual(f.read(4), b'\x16\x00\x00\x00')

    def test_done_marks_tasks_and_saves(self):
        db = self.copy(os.path.join(DATA, 'versions', 'v22.qeldb'))
        tasks = [json.loads(line) for line in run(*NOW, 'list', db).stdout.splitlines()]
        weekly = next(t for t in tasks if t['name'] == 'Weekly meeting')
        plain = next(t for t in tasks if t['name'] == 'Write report')
        run(*NOW, 'done', db, weekly['id'], plain['id'])
        after = [json.loads(line) for line in run(*NOW, 'list', db).stdout.splitlines()]
        self.assertTrue(next(t for t in after if t['id'] == plain['id'])['done'])
        # The recurring task stays open and moves on; a finished copy joins the list.
        moved = next(t for t in after if t['id'] == weekly['id'])
        self.assertFalse(moved['done'])
        self.assertGreater(moved['dueDate'], weekly['dueDate'])
        self.assertEqual(len(after), len(tasks) + 1)
        self.assertEqual(run('done', db, '{00000000-0000-0000-0000-000000000000}', check=False).returncode, 1)

    def test_saving_through_a_link_writes_the_file_it_leads_to(self):
        os.mkdir(self.path('shared'))
        real = self.copy(os.path.join(DATA, 'versions', 'v22.qeldb'), 'shared/team.qeldb')
        link = self.path('team.qeldb')
        os.symlink('shared/team.qeldb', link)
        hard = self.path('shared/team-also.qeldb')
        os.link(real, hard)
        plain = next(t for t in map(json.loads, run(*NOW, 'list', link).stdout.splitlines())
                     if t['name'] == 'Write report')
        run(*NOW, 'done', link, plain['id'])
        self.assertTrue(os.path.islink(link))
        # The real file, and its second name, hold the change.
        for name in (real, hard):
            after = next(t for t in map(json.loads, run(*NOW, 'list', name).stdout.splitlines())
                         if t['id'] == plain['id'])
            self.assertTrue(after['done'], name)
        self.assertEqual(os.stat(real).st_nlink, 2)
        # A link that leads nowhere is an error, not a new file in its place.
        os.symlink('gone.qeldb', self.path('dangling.qeldb'))
        self.assertNotEqual(run('convert', real, self.path('dangling.qeldb'), check=False).returncode, 0)
        self.assertTrue(os.path.islink(self.path('dangling.qeldb')))

    def test_writing_commands_refuse_a_file_the_user_may_not_write(self):
        db = self.copy(os.path.join(DATA, 'versions', 'v22.qeldb'))
        os.chmod(db, 0o444)
        before = open(db, 'rb').read()
        plain = next(t for t in map(json.loads, run(*NOW, 'list', db).stdout.splitlines())
                     if t['name'] == 'Write report')
        refused = run(*NOW, 'done', db, plain['id'], check=False)
        self.assertEqual(refused.returncode, 4)
        self.assertEqual(refused.stderr.strip(), db + ': access denied (the file is read-only)')
        self.assertEqual(run('convert', db, check=False).returncode, 4)
        self.assertEqual(open(db, 'rb').read(), before)
        self.assertEqual(sorted(os.listdir(os.path.dirname(db))), [os.path.basename(db)])

    def test_task_stored_without_a_guid_keeps_its_identifier_and_assignments(self):
        # "Write report" and its two assignments name it by a hand-edited text instead of a GUID.
        stored = '{11110101-0000-4000-8000-000000000101}'.encode()
        with open(os.path.join(DATA, 'versions', 'v22.qeldb'), 'rb') as f:
            data = f.read()
        self.assertEqual(data.count(len(stored).to_bytes(4, 'little') + stored), 3)
        data = data.replace(len(stored).to_bytes(4, 'little') + stored, (6).to_bytes(4, 'little') + b'task-7')
        db = self.path('edited.qeldb')
        with open(db, 'wb') as f:
            f.write(data)
        derived = '{37D73704-D57B-5AAB-8BCF-03BE79C65AD3}'  # the name-based GUID of "task-7"

        def report():
            return next(t for t in map(json.loads, run(*NOW, 'list', db).stdout.splitlines())
                        if t['name'] == 'Write report')

        self.assertEqual(report()['id'], derived)
        self.assertEqual(report()['id'], derived)
        self.assertEqual(json.loads(run(*NOW, 'done', db, derived).stdout)['done'], [derived])
        self.assertTrue(report()['done'])
        dump = json.loads(run(*NOW, 'dump', db).stdout)
        self.assertEqual([a['taskId'] for a in dump['assignments']],
                         [derived, derived, '{11110102-0000-4000-8000-000000000102}', ''])

    def test_list_by_preset_and_work_filter(self):
        db = self.path('demo.qeldb')
        run(*NOW, 'demo', db, '--tasks', '300')
        everything = run(*NOW, 'list', db).stdout.splitlines()
        overdue = [json.loads(line) for line in run(*NOW, 'list', db, '--preset', 'Overdue').stdout.splitlines()]
        self.assertEqual(len(everything), 300)
        self.assertTrue(overdue)
        self.assertLess(len(overdue), 300)
        for task in overdue:
            self.assertFalse(task['done'])
            self.assertLess(task['dueDate'], 46083.0)
        self.assertEqual(len(run(*NOW, 'list', db, '--work-filter').stdout.splitlines()), 300)
        self.assertEqual(run('list', db, '--preset', 'Nope', check=False).returncode, 1)

    def test_writers_respect_the_lock_of_an_open_database(self):
        db = self.copy(os.path.join(DATA, 'versions', 'v22.qeldb'))
        lock_file = os.path.join(self.folder, '.db.qeldb.lock')
        # Hold the lock as the program would while it has the database open.
        holder = subprocess.Popen(['/usr/bin/flock', '--exclusive', lock_file, 'sleep', '30'],
                                  start_new_session=True)
        try:
            for _ in range(100):
                if os.path.exists(lock_file):
                    break
                subprocess.run(['sleep', '0.05'])
            refused = run('convert', db, check=False)
            self.assertEqual(refused.returncode, 3)
            self.assertIn('Error while reading file.', refused.stderr)
            # Reading needs no lock.
            self.assertEqual(json.loads(run('info', db).stdout)['tasks'], 4)
        finally:
            os.killpg(holder.pid, signal.SIGKILL)
            holder.wait()
        with open(db, 'rb') as f:
            self.assertEqual(f.read(4), b'\x16\x00\x00\x00')

    def test_killed_or_failing_saves_leave_the_old_or_the_new_database(self):
        db = self.path('big.qeldb')
        run('demo', db, '--tasks', '20000')
        with open(db, 'rb') as f:
            original = f.read()
        # Killed at arbitrary moments while it rewrites the file.
        for delay in (0.0, 0.02, 0.05, 0.08, 0.12, 0.2):
            writer = subprocess.Popen([CLI, 'convert', db], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            writer.send_signal(signal.SIGKILL)
            writer.wait()
            info = json.loads(run('info', db).stdout)
            self.assertEqual(info['tasks'], 20000, 'after a kill at %.2f s' % delay)
        # The next run that opens it for writing clears what the killed ones left.
        run('convert', db)
        self.assertEqual(sorted(os.listdir(os.path.dirname(db))), ['Backup', 'big.qeldb'])
        # A save that runs into the file-size limit fails and leaves the file as it was.
        size = os.path.getsize(db)

        def limit_file_size():
            resource.setrlimit(resource.RLIMIT_FSIZE, (size // 2, size // 2))
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)

        with open(db, 'rb') as f:
            before = f.read()
        failed = subprocess.run([CLI, 'convert', db], capture_output=True, text=True, preexec_fn=limit_file_size)
        self.assertNotEqual(failed.returncode, 0)
        self.assertIn('File too large', failed.stderr)
        with open(db, 'rb') as f:
            self.assertEqual(f.read(), before)
        self.assertEqual(len(original) > 0, True)

    def test_password_is_checked(self):
        db = self.path('secret.qeldb')
        run('demo', db, '--tasks', '3')
        # Give the file a password by patching the header: flag 1 and a 3-byte password.
        with open(db, 'rb') as f:
            data = f.read()
        data = data[:5] + b'\x01' + (3).to_bytes(4, 'little') + b'pwd' + data[10:]
        with open(db, 'wb') as f:
            f.write(data)
        self.assertEqual(run('info', db, check=False).returncode, 4)
        self.assertEqual(run('--password', 'wrong', 'info', db, check=False).returncode, 4)
        self.assertTrue(json.loads(run('--password', 'pwd', 'info', db).stdout)['password'])

    def test_export_xml_is_read_by_a_real_parser(self):
        db = self.copy(os.path.join(DATA, 'versions', 'v22.qeldb'))
        out = self.path('export.qelxml')
        run('export-xml', db, out)
        root = ET.parse(out).getroot()
        self.assertEqual(root.find('Header/Version').text, '22')
        names = [t.find('Name').text for t in root.findall('Body/TaskManager/Tasks/Task')]
        self.assertEqual(names[0], 'Write report')
        self.assertEqual(len(root.findall('Body/AssignmentManager/Assignments/Assignment')), 4)

    def test_export_xml_replaces_what_xml_cannot_hold(self):
        # Every C0 control, "]]>", U+FFFE, U+FFFF and characters of two to four bytes. The file reader
        # keeps strings that are UTF-8 and takes any other as Windows-1252, so broken UTF-8 (the last
        # case) reaches the database as the Windows-1252 characters it stands for.
        controls = bytes(range(0x01, 0x20)) + b'\x00'  # the NUL last: it must not end the text
        hostile = controls + ']]>\ufffe\uffff|\u00e9\u20ac\U0001F600'.encode('utf-8')
        replaced = ''.join('\t' if b == 0x09 else '\n' if b in (0x0A, 0x0D) else '\ufffd' for b in controls)
        read_back = replaced + ']]>\ufffd\ufffd|\u00e9\u20ac\U0001F600'
        note = hostile + b'\r\n'
        cases = [  # (old string, new string)
            (b'Write report', hostile),
            (b'Line one\r\nLine two\r\n', note),
            (b'Work', hostile),
            (b'Alice', hostile),
            (b'Bob', b'caf\xe9\x81\xc3\x00\x1b'),
        ]
        with open(os.path.join(DATA, 'versions', 'v22.qeldb'), 'rb') as f:
            data = f.read()
        for old, new in cases:
            stored = struct.pack('<i', len(old)) + old
            self.assertEqual(data.count(stored), 1, old)
            data = data.replace(stored, struct.pack('<i', len(new)) + new)
        db = self.path('hostile.qeldb')
        with open(db, 'wb') as f:
            f.write(data)
        out = self.path('hostile.qelxml')
        self.assertEqual(json.loads(run('export-xml', db, out).stdout)['tasks'], 4)

        root = ET.parse(out).getroot()
        body = root.find('Body')
        task = body.find('TaskManager/Tasks/Task')
        self.assertEqual(task.find('Name').text, read_back)
        # The note travels base64-encoded, so it keeps its bytes; the reader of the database file
        # ends every line of a note with CR LF.
        self.assertEqual(base64.b64decode(task.find('NotePlainText').text),
                         bytes(range(0x01, 0x0A)) + b'\r\n\x0b\x0c\r\n' + hostile[0x0D:] + b'\r\n')
        self.assertEqual(body.find('CategoryManager/CategoryRoot/SubCategories/Category/name').text, read_back)
        names = [r.find('name').text for r in body.findall('ResourceManager/Resources/Resource')]
        self.assertEqual(names, [read_back, 'caf\u00e9\u0081\u00c3\ufffd\ufffd'])


if __name__ == '__main__':
    unittest.main(verbosity=2)
