#!/usr/bin/env python3
"""The companion's saves keep backups as the program's do: in the "Backup" folder beside the
database, as many as "BackupCount" of the program's settings file says (5 without one)."""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

CLI = os.environ['QEL_CLI']
NOW = ['--now', '2026-03-02 10:00']


class CliBackupTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='qel-cli-backup-')
        # The application folder where the companion looks for the program's settings file.
        self.app = os.path.join(self.folder, 'app')
        self.env = dict(os.environ, QEL_APP_DIR=self.app)
        self.db = os.path.join(self.folder, 'team.qeldb')
        self.run_cli(*NOW, 'demo', self.db, '--tasks', '40')

    def tearDown(self):
        shutil.rmtree(self.folder)

    def run_cli(self, *args):
        result = subprocess.run([CLI, *args], capture_output=True, text=True, timeout=120, env=self.env)
        if result.returncode != 0:
            raise AssertionError('%s failed (%d): %s' % (args, result.returncode, result.stderr))
        return result

    def settings(self, text):
        os.makedirs(os.path.join(self.app, 'Dsk'))
        with open(os.path.join(self.app, 'Dsk', 'qeltasks.dsk'), 'w') as f:
            f.write(text)

    def open_tasks(self):
        tasks = [json.loads(line) for line in self.run_cli('list', self.db).stdout.splitlines()]
        return [t['id'] for t in tasks if not t['done']]

    def ten_saves(self):
        """Marks ten tasks done, one command (one save) each; returns the file each save replaced."""
        replaced = []
        for task in self.open_tasks()[:10]:
            with open(self.db, 'rb') as f:
                replaced.append(f.read())
            self.run_cli(*NOW, 'done', self.db, task)
        return replaced

    def backups(self):
        folder = os.path.join(self.folder, 'Backup')
        return sorted(os.listdir(folder)) if os.path.isdir(folder) else []

    def test_ten_saves_leave_the_last_five_backups_each_a_readable_database(self):
        replaced = self.ten_saves()
        # The clock stands still (--now): the saves of one second are numbered.
        self.assertEqual(self.backups(), ['team-20260302-100000-10.qeldb', 'team-20260302-100000-6.qeldb',
                                          'team-20260302-100000-7.qeldb', 'team-20260302-100000-8.qeldb',
                                          'team-20260302-100000-9.qeldb'])
        for n in range(6, 11):
            path = os.path.join(self.folder, 'Backup', 'team-20260302-100000-%d.qeldb' % n)
            with self.subTest(backup=n):
                with open(path, 'rb') as f:
                    self.assertEqual(f.read(), replaced[n - 1])
                info = json.loads(self.run_cli('info', path).stdout)
                self.assertEqual(info['formatVersion'], 22)
                self.assertGreaterEqual(info['tasks'], 40)
                self.assertEqual(os.stat(path).st_nlink, 1)
        self.assertEqual(os.stat(self.db).st_nlink, 1)

    def test_the_count_comes_from_the_programs_settings_file(self):
        for text, expected in (('[Options]\nBackupCount=2\n', 2), ('[Options]\nBackupCount=0\n', 0),
                               ('[Options]\nBackupCount=500\n', 10)):
            with self.subTest(settings=text):
                shutil.rmtree(self.app, ignore_errors=True)
                shutil.rmtree(os.path.join(self.folder, 'Backup'), ignore_errors=True)
                self.settings(text)
                self.ten_saves()
                self.assertEqual(len(self.backups()), expected)

    def test_a_backup_that_cannot_be_made_is_told_and_the_save_goes_on(self):
        with open(os.path.join(self.folder, 'Backup'), 'w') as f:
            f.write('a file where the folder should be')
        with open(self.db, 'rb') as f:
            before = f.read()
        result = self.run_cli(*NOW, 'done', self.db, self.open_tasks()[0])
        self.assertIn('No backup of the database could be made before this save.', result.stderr)
        self.assertIn('Not a directory', result.stderr)
        with open(self.db, 'rb') as f:
            self.assertNotEqual(f.read(), before)
        self.assertEqual(json.loads(self.run_cli('info', self.db).stdout)['formatVersion'], 22)


if __name__ == '__main__':
    unittest.main()
