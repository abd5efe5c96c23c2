#!/usr/bin/env python3
"""View exports written by the command-line companion (the same writers as the window's commands) and
read back by real readers: the spreadsheet by xlrd, the web page by html.parser, the XML by
ElementTree, the text line by line."""

import datetime
import html.parser
import json
import os
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ET

import xlrd

CLI = os.environ['QEL_CLI']
NOW = ['--now', '2026-03-02 10:00']
DATE_COLUMNS = {'Due Date&Time', 'Due Date', 'Date Created', 'Date Opened', 'Date Completed',
                'Date Last Modified', 'Reminder Time'}
NUMBER_COLUMNS = {'Days Left', 'Complete'}
ODD_NAMES = ['<script>alert("x")</script> & "co", l\u00e9a\u2019s', '\u03a9\u03bc\u03ad\u03b3\u03b1 \u65e5\u672c '
             '\U0001F600', 'x' * 40000]


def run(*args, check=True):
    result = subprocess.run([CLI, *NOW, *args], capture_output=True, text=True, timeout=600)
    if check and result.returncode != 0:
        raise AssertionError('%s failed (%d): %s' % (args, result.returncode, result.stderr))
    return result


class Page(html.parser.HTMLParser):
    """The page's table: rows of (cell texts, colspan of the first cell, whether a header row)."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.rows, self.title, self._cell, self._in_title, self.tags = [], '', None, False, []

    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'tr':
            self.rows.append({'cells': [], 'span': 1, 'header': False, 'cls': dict(attrs).get('class')})
        elif tag in ('td', 'th'):
            self._cell = ''
            if not self.rows[-1]['cells']:
                self.rows[-1]['span'] = int(dict(attrs).get('colspan', '1'))
            self.rows[-1]['header'] = tag == 'th'
        elif tag == 'title':
            self._in_title = True

    def handle_endtag(self, tag):
        if tag in ('td', 'th'):
            self.rows[-1]['cells'].append(self._cell)
            self._cell = None
        elif tag == 'title':
            self._in_title = False

    def handle_data(self, data):
        if self._cell is not None:
            self._cell += data
        elif self._in_title:
            self.title += data


def shown_date(value, book):
    """The grid's text of a date serial: dd/mm/yyyy hh:nn:ss (the test environment's formats)."""
    y, mo, d, h, mi, s = xlrd.xldate_as_tuple(value, book.datemode)
    return '%02d/%02d/%04d %02d:%02d:%02d' % (d, mo, y, h, mi, s)


class ViewExportTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='qel-view-')
        self.db = self.path('demo.qeldb')
        run('demo', self.db, '--tasks', '60', '--seed', '7')

    def tearDown(self):
        shutil.rmtree(self.folder)

    def path(self, name):
        return os.path.join(self.folder, name)

    def export(self, fmt, *options, db=None):
        out = self.path('view.' + fmt)
        result = json.loads(run('export-view', db or self.db, out, '--format', fmt, *options).stdout)
        return out, result

    def text_lines(self, *options, db=None):
        out, result = self.export('txt', *options, db=db)
        with open(out, 'rb') as f:
            raw = f.read()
        self.assertTrue(raw.endswith(b'\r\n'))
        return [line.split('\t') for line in raw.decode('utf-8').split('\r\n')[:-1]], result

    def test_spreadsheet_cells_have_the_grids_texts_and_their_types(self):
        lines, _ = self.text_lines()
        out, result = self.export('xls')
        book = xlrd.open_workbook(out, formatting_info=True)
        self.assertEqual(book.sheet_names(), ['Tasks'])
        sheet = book.sheet_by_index(0)
        header = lines[0]
        self.assertEqual(result['columns'], header)
        self.assertEqual(sheet.row_values(0), header)
        self.assertEqual((sheet.nrows, sheet.ncols), (61, len(header)))
        bold = [book.font_list[book.xf_list[sheet.cell_xf_index(0, c)].font_index].bold for c in range(sheet.ncols)]
        self.assertEqual(bold, [1] * sheet.ncols)
        # The rows in manual order, as "list" gives the tasks.
        names = [json.loads(line)['name'] for line in run('list', self.db).stdout.splitlines()]
        self.assertEqual(sheet.col_values(header.index('Name'))[1:], names)
        for r in range(1, sheet.nrows):
            for c, caption in enumerate(header):
                cell, text = sheet.cell(r, c), lines[r][c]
                where = (r, caption, text)
                if text == '':
                    self.assertEqual(cell.ctype, xlrd.XL_CELL_EMPTY, where)
                elif caption == 'Done':
                    self.assertEqual((cell.ctype, cell.value), (xlrd.XL_CELL_BOOLEAN, int(text == 'True')), where)
                elif caption in DATE_COLUMNS:
                    self.assertEqual(cell.ctype, xlrd.XL_CELL_DATE, where)
                    self.assertEqual(shown_date(cell.value, book), text, where)
                elif caption in NUMBER_COLUMNS:
                    self.assertEqual(cell.ctype, xlrd.XL_CELL_NUMBER, where)
                    self.assertEqual(cell.value, float(text.rstrip(' %')), where)
                else:
                    self.assertEqual((cell.ctype, cell.value), (xlrd.XL_CELL_TEXT, text), where)
        self.assertEqual(sheet.colinfo_map[header.index('Name')].width, (280 * 256 + 3) // 7)

    def test_grouped_view_has_caption_rows_in_every_format(self):
        options = ('--group', 'Status,Priority')
        lines, result = self.text_lines(*options)
        groups = [line[0] for line in lines[1:] if len(line) == 1]
        self.assertEqual(result['rows'], result['tasks'] + len(groups))
        self.assertTrue(groups[0].startswith('Status: '))
        self.assertTrue(groups[1].startswith('  Priority: '))
        self.assertEqual(sum(int(g.rsplit('(', 1)[1][:-1]) for g in groups if g.startswith('Status: ')), 60)

        out, _ = self.export('xls', *options)
        book = xlrd.open_workbook(out, formatting_info=True)
        sheet = book.sheet_by_index(0)
        captions = []
        for r in range(1, sheet.nrows):
            if sheet.row_types(r)[1:].tolist() == [xlrd.XL_CELL_EMPTY] * (sheet.ncols - 1) and \
                    sheet.cell_type(r, 0) == xlrd.XL_CELL_TEXT:
                xf = book.xf_list[sheet.cell_xf_index(r, 0)]
                self.assertEqual(book.font_list[xf.font_index].bold, 1)
                captions.append(('  ' * xf.alignment.indent_level) + sheet.cell_value(r, 0))
        self.assertEqual(captions, groups)

        out, _ = self.export('html', *options)
        page = Page()
        with open(out, encoding='utf-8') as f:
            page.feed(f.read())
        spans = [row['cells'][0] for row in page.rows if row['span'] == len(lines[0])]
        self.assertEqual(spans, [g.strip() for g in groups])

        out, _ = self.export('xml', *options)
        root = ET.parse(out).getroot()
        outer = root.find('rows').findall('group')
        self.assertEqual([g.get('caption') for g in outer], [g for g in groups if g.startswith('Status')])
        self.assertEqual(sum(len(g.findall('.//row')) for g in outer), 60)

    def test_an_empty_view_has_the_header_only(self):
        empty = self.path('empty.qeldb')
        run('demo', empty, '--tasks', '0')
        lines, result = self.text_lines(db=empty)
        self.assertEqual((len(lines), result['rows']), (1, 0))
        out, _ = self.export('xls', db=empty)
        sheet = xlrd.open_workbook(out).sheet_by_index(0)
        self.assertEqual((sheet.nrows, sheet.row_values(0)), (1, lines[0]))
        out, _ = self.export('html', db=empty)
        page = Page()
        with open(out, encoding='utf-8') as f:
            page.feed(f.read())
        self.assertEqual([row['header'] for row in page.rows], [True])
        out, _ = self.export('xml', db=empty)
        self.assertEqual(len(ET.parse(out).getroot().find('rows')), 0)

    def test_odd_and_long_names_survive_every_format(self):
        csv_path = self.path('odd.csv')
        with open(csv_path, 'w', encoding='utf-8', newline='') as f:
            f.write('"name"\r\n' + ''.join('"%s"\r\n' % n.replace('"', '""') for n in ODD_NAMES))
        run('import-csv', self.db, csv_path)
        names = [json.loads(line)['name'] for line in run('list', self.db).stdout.splitlines()][-3:]
        self.assertEqual(names, ODD_NAMES)

        out, result = self.export('xls')
        self.assertEqual(result['notes'], ['1 text was longer than 32767 characters and cut.'])
        sheet = xlrd.open_workbook(out).sheet_by_index(0)
        column = result['columns'].index('Name')
        self.assertEqual(sheet.col_values(column)[-3:], ODD_NAMES[:2] + ['x' * 32767])

        out, result = self.export('html')
        self.assertEqual(result['notes'], [])
        page = Page()
        with open(out, encoding='utf-8') as f:
            page.feed(f.read())
        self.assertNotIn('script', page.tags)
        self.assertEqual([row['cells'][column] for row in page.rows[-3:]], ODD_NAMES)

        out, _ = self.export('xml')
        rows = ET.parse(out).getroot().find('rows').findall('row')
        self.assertEqual([row[column].text for row in rows[-3:]], ODD_NAMES)

        lines, _ = self.text_lines()
        self.assertEqual([line[column] for line in lines[-3:]], ODD_NAMES)

    def test_a_preset_limits_the_rows_to_those_it_lets_through(self):
        presets = json.loads(run('dump', self.db).stdout)['filter']['presets']
        name = presets[0]['name']
        expected = [json.loads(line)['name'] for line in run('list', self.db, '--preset', name).stdout.splitlines()]
        self.assertLess(len(expected), 60)
        out, result = self.export('xml', '--preset', name)
        self.assertEqual(result['tasks'], len(expected))
        column = result['columns'].index('Name')
        self.assertEqual([row[column].text for row in ET.parse(out).getroot().iter('row')], expected)

    def test_usage_and_lookup_errors_write_nothing(self):
        cases = [(['--format', 'pdf'], 2), ([], 2), (['--format', 'xls', '--layout', 'Nope'], 1),
                 (['--format', 'xls', '--preset', 'Nope'], 1), (['--format', 'xls', '--group', 'Done'], 2)]
        for options, code in cases:
            result = run('export-view', self.db, self.path('no.xls'), *options, check=False)
            self.assertEqual(result.returncode, code, options)
            self.assertFalse(os.path.exists(self.path('no.xls')), options)

    def test_more_rows_than_a_sheet_holds_go_on_further_sheets(self):
        big = self.path('big.qeldb')
        run('demo', big, '--tasks', '70000', '--seed', '3')
        out, result = self.export('xls', db=big)
        self.assertEqual(result['notes'], ['The view has more rows than a sheet holds; it was written on 2 sheets.'])
        book = xlrd.open_workbook(out)
        self.assertEqual(book.sheet_names(), ['Tasks', 'Tasks (2)'])
        first, second = book.sheets()
        self.assertEqual((first.nrows, second.nrows), (65536, 70000 - 65535 + 1))
        self.assertEqual(second.row_values(0), first.row_values(0))
        column = result['columns'].index('Name')
        names = [json.loads(line)['name'] for line in run('list', big).stdout.splitlines()]
        self.assertEqual(first.col_values(column)[1:] + second.col_values(column)[1:], names)


if __name__ == '__main__':
    unittest.main()
