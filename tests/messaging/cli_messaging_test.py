#!/usr/bin/python3
"""Drives qeltasks-cli's send-todo and publish against the SMTP and FTP test servers on 127.0.0.1,
reading the SMTP and FTP settings from a settings file as the program does."""

import json
import os
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import unittest

CLI = os.environ['QEL_CLI']
HERE = os.environ.get('QEL_MESSAGING_TEST_DIR', os.path.dirname(os.path.abspath(__file__)))
NOW = ['--now', '2026-03-02 10:00']


class Server:
    """A test server script; started, waited for (bounded), and always stopped by its owner."""

    def __init__(self, script, *args):
        self.process = subprocess.Popen(['/usr/bin/python3', os.path.join(HERE, script), *args],
                                        stdout=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 30)
        line = self.process.stdout.readline() if ready else ''
        if not line.startswith('PORT '):
            self.stop()
            raise RuntimeError('%s did not start: %r' % (script, line))
        self.port = int(line.split()[1])

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()


def closed_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


def run(*args):
    result = subprocess.run([CLI, *NOW, *args], capture_output=True, text=True, timeout=120)
    lines = [json.loads(line) for line in result.stdout.splitlines() if line.strip()]
    return result.returncode, lines, result.stderr


class MessagingCliTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='qel-messaging-cli-')
        self.addCleanup(shutil.rmtree, self.folder)
        self.db = self.path('team.qeldb')
        subprocess.run([CLI, *NOW, 'demo', self.db, '--tasks', '80', '--seed', '11'], check=True,
                       capture_output=True, timeout=120)
        dump = json.loads(subprocess.run([CLI, *NOW, 'dump', self.db], check=True, capture_output=True,
                                         text=True, timeout=120).stdout)
        tasks = {t['id']: t for t in dump['tasks']}
        self.open_tasks = {}
        for a in dump['assignments']:
            task = tasks.get(a['taskId'])
            if task and not task['done']:
                self.open_tasks.setdefault(a['resourceId'], []).append(task)
        self.resources = [r for r in dump['resources'] if r['id'] in self.open_tasks]
        self.assertGreaterEqual(len(self.resources), 2)
        self.inbox = self.path('inbox')

    def path(self, name):
        return os.path.join(self.folder, name)

    def server(self, script, *args):
        server = Server(script, *args)
        self.addCleanup(server.stop)
        return server

    def settings(self, text):
        path = self.path('Qeltasks.dsk')
        with open(path, 'w', newline='') as f:
            f.write(text.replace('\n', '\r\n'))
        return path

    def smtp_settings(self, port):
        return ('[Options_SMTP]\nHost=127.0.0.1\nPort=%d\nType=0\nSenderName=Team Lead\n'
                'SenderEMail=lead@example.test\n' % port)

    def received(self):
        names = sorted(n for n in os.listdir(self.inbox) if n.endswith('.json')) if os.path.isdir(self.inbox) else []
        result = []
        for name in names:
            with open(os.path.join(self.inbox, name)) as f:
                result.append(json.load(f))
        return result

    def test_send_todo_mails_each_resource_its_list(self):
        smtp = self.server('smtp_server.py', '--outdir', self.inbox)
        ini = self.settings(self.smtp_settings(smtp.port) + '\n[EMail]\nAttachCSV=Y\n')
        first, second = self.resources[:2]
        code, lines, stderr = run('send-todo', self.db, first['name'], second['id'], '--settings', ini)
        self.assertEqual(code, 0, stderr)
        progress = [l['progress'] for l in lines if 'progress' in l]
        self.assertEqual(progress[0], 'Sending message...')
        self.assertIn('SMTP: Connected.', progress)
        self.assertIn('SMTP: Disconnected.', progress)
        self.assertEqual(lines[-1], {'result': 'sent'})

        mails = self.received()
        self.assertEqual(len(mails), 2)
        # Queued in the order given, handed over last first.
        for mail, resource in zip(mails, [second, first]):
            self.assertEqual(mail['rcpt_tos'], [resource['eMail']])
            self.assertEqual(mail['headers']['Subject'], ["To Do List for '%s'" % resource['name']])
            self.assertEqual(len(mail['csv']), 1 + len(self.open_tasks[resource['id']]))
            self.assertEqual({row[0] for row in mail['csv'][1:]}, {t['id'] for t in self.open_tasks[resource['id']]})

    def test_publish_uploads_pages_and_mails_notices(self):
        smtp = self.server('smtp_server.py', '--outdir', self.inbox)
        ftp_root = self.path('ftp')
        ftp = self.server('ftp_server.py', '--root', ftp_root)
        ini = self.settings(self.smtp_settings(smtp.port) +
                            '\n[Options_FTP]\nHost=127.0.0.1\nPort=%d\nUser=alice\nPassword=secret\nOutdir=www\n'
                            'HTTPAdress=http://example.test/team/\nSendNotify=Y\n' % ftp.port)
        resource = self.resources[0]
        code, lines, stderr = run('publish', self.db, resource['id'], '--settings', ini)
        self.assertEqual(code, 0, stderr)
        progress = [l['progress'] for l in lines if 'progress' in l]
        self.assertEqual(progress[0], 'Putting data to ftp...')
        self.assertIn('FTP: Connected.', progress)
        self.assertEqual(lines[-1], {'result': 'uploaded', 'notices': 'sent'})
        pages = os.listdir(os.path.join(ftp_root, 'alice', 'www'))
        self.assertEqual(len(pages), 1)
        with open(os.path.join(ftp_root, 'alice', 'www', pages[0])) as f:
            page = f.read()
        self.assertIn("<h3>To Do List for '", page)
        mails = self.received()
        self.assertEqual(len(mails), 1)
        self.assertEqual(mails[0]['parts'][0]['text'].splitlines()[1], 'http://example.test/team/' + pages[0])

    def test_failures_are_reported_with_an_exit_code(self):
        ini = self.settings(self.smtp_settings(closed_port()))
        name = self.resources[0]['name']
        code, lines, _ = run('send-todo', self.db, name, '--settings', ini)
        self.assertEqual(code, 1)
        errors = [l['message'] for l in lines if l.get('kind') == 'error']
        self.assertEqual(len(errors), 1)
        self.assertTrue(errors[0].startswith('Error while trying to send email.\r('), errors[0])
        self.assertEqual(lines[-1], {'result': 'failed'})

        self.assertEqual(run('send-todo', self.db, name, '--settings', self.path('missing.dsk'))[0], 3)
        self.assertEqual(run('send-todo', self.db, 'Nobody At All', '--settings', ini)[0], 1)
        self.assertEqual(run('send-todo', self.db, name)[0], 2)
        # Without a host: the warning, nothing sent.
        code, lines, _ = run('send-todo', self.db, name, '--settings', self.settings('[Options_SMTP]\nPort=25\n'))
        self.assertEqual(code, 1)
        self.assertIn({'message': 'You need to fill SMTP Options (Tools->Options->SMTP), before sending email.',
                       'kind': 'warning'}, lines)


if __name__ == '__main__':
    unittest.main()
