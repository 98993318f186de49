#!/usr/bin/env python3
"""Generates the release-80 dictionary tables from the data files.

  dictgen.py <data folder> <output folder>           write uMeta80Tables_{Common,Second,First}.cpp
  dictgen.py --check <data folder> <output folder>   fail when a committed file differs

The data folder holds tab-separated files with a header row: `common/` (what both editions
share), `second/` (the second edition's declarations) and `first/` (the first edition's
differences from the second, each row saying whether it is given or reconstructed). The
grouped notation of the relation, identifier, setting and word-source rows is expanded here:
"T1, T2: F1, F2 (mark); T3: F3" declares F1 and F2 for T1, then for T2, then F3 for T3.
"""
import os
import re
import sys

FIELD_TYPES = ['zvString', 'zvDosDate', 'zvByte', 'zvWord', 'zvInt', 'zvLong', 'zvReal', 'zvBool', 'zvDate',
               'zvTime', 'zvDateTime', 'zvAutoInc', 'zvHuge', 'zvVariant', 'zvRowID', 'zvTiny', 'zvUString',
               'zvBytes', 'zvVarBytes', 'zvTimestamp', 'zvCString', 'zvCUString', 'zvCBool']
IDENT_TYPES = {'non-file': 0, 'raw': 1, 'private': 2, 'data': 3, 'custom': 4, 'memo': 5, 'public': 6}
DOMAIN_FLAGS = ['dfSkipChecks', 'dfNonMergable', 'dfNonAliasable', 'dfNoMemos']
PERIOD_MODULES = ['AR', 'IC', 'JC', 'AP', 'CB', 'FA', 'GL', 'GST']


class DataError(Exception):
    pass


def read_tsv(path, optional=False):
    if optional and not os.path.exists(path):
        return []
    with open(path, encoding='utf-8') as f:
        lines = [l.rstrip('\n') for l in f if l.strip()]
    header = lines[0].split('\t')
    rows = []
    for n, line in enumerate(lines[1:], 2):
        cells = line.split('\t')
        if len(cells) < len(header):
            cells += [''] * (len(header) - len(cells))
        rows.append(dict(zip(header, cells), _where='%s:%d' % (os.path.basename(path), n), _cells=cells))
    return rows


def split_top(text, sep=';'):
    """Splits at sep outside parentheses, trimming each part."""
    parts, depth, cur = [], 0, ''
    for ch in text:
        if ch == '(':
            depth += 1
        elif ch == ')':
            depth -= 1
        if ch == sep and depth == 0:
            parts.append(cur.strip())
            cur = ''
        else:
            cur += ch
    if cur.strip():
        parts.append(cur.strip())
    return parts


def none(text):
    return '' if text in ('-', '(none)', '(empty)') else text


def groups(text):
    """'T1, T2: F1, F2 (mark); T3: F3' -> [(table, field, [marks])] in declaration order."""
    out = []
    for group in split_top(text):
        tables, _, fields = group.partition(':')
        for table in [t.strip() for t in tables.split(',')]:
            for field in split_top(fields, ','):
                m = re.match(r'^(\S+)(?:\s*\((.*)\))?$', field)
                if not m:
                    raise DataError('bad field %r' % field)
                marks = [x.strip() for x in m.group(2).split(';')] if m.group(2) else []
                out.append((table, m.group(1), marks))
    return out


# ---- operations -----------------------------------------------------------------------------

def op(kind, *args, flags=0, n=0, m=0, f=0):
    return (kind, flags, n, m, f, tuple(args))


def code_relation(domain, table, field, marks, where):
    when = [x for x in marks if x.startswith('when ')]
    module = [x[7:] for x in marks if x.startswith('module ')]
    if module:
        tf, _, tv = when[0][5:].partition(' = ')
        return op('moRelFull', domain, module[0], table, field, tf, tv, flags=2 if 'skip' in marks else 0)
    if when:
        tf, _, tv = when[0][5:].partition(' = ')
        return op('moRelTest', domain, table, field, tf, tv)
    if 'weak' in marks:
        return op('moRelTest', domain, table, field, '', '', flags=1)
    unknown = [x for x in marks if x != 'skip']
    if unknown:
        raise DataError('%s: unknown mark %r' % (where, unknown))
    return op('moRelShort', domain, table, field, flags=1 if 'skip' in marks else 0)


def id_relation(domain, module, table, field, marks):
    mod = [x[7:] for x in marks if x.startswith('module ')]
    return op('moIDRelation', domain, mod[0] if mod else module, table, field,
              flags=1 if 'conditional' in marks else 0)


def expand_count(row, ops, where):
    count = row.get('Count', '0')
    if count not in ('', '0') and int(count) != len(ops):
        raise DataError('%s: %d declarations where the row counts %s' % (where, len(ops), count))
    return ops


class Edition:
    """The grouped declarations of one edition, flattened in load order by ops()."""

    def __init__(self, folder):
        self.modules = read_tsv(folder + '/modules.tsv')
        self.depends = [(r['Module'], r['Needs']) for r in read_tsv(folder + '/dependencies.tsv')]
        self.idents = {}  # module -> [(code, name, type)]
        for r in read_tsv(folder + '/idents.tsv'):
            self.add_idents(r)
        self.calcs = [self.calc_row(r) for r in read_tsv(folder + '/calcs.tsv')]
        self.field_aliases = []
        for r in read_tsv(folder + '/fieldaliases.tsv'):
            self.field_aliases += self.field_alias_rows(r)
        self.index_aliases = []
        for r in read_tsv(folder + '/indexaliases.tsv'):
            for table in [t.strip() for t in r['Tables'].split(',')]:
                for pair in split_top(r['Index: alias, in declaration order']):
                    index, _, alias = pair.partition(':')
                    self.index_aliases.append((table, index.strip(), alias.strip()))
        self.domains = [self.domain_row(r) for r in read_tsv(folder + '/domains.tsv')]
        self.relations = {}  # domain -> [op], in the order of the rows
        for r in read_tsv(folder + '/relations.tsv'):
            self.add_relations(r)
        self.settings = {}
        for r in read_tsv(folder + '/settings.tsv'):
            self.add_settings(r)
        self.id_domains = [self.id_domain_row(r) for r in read_tsv(folder + '/iddomains.tsv')]
        self.id_relations = {}
        for r in read_tsv(folder + '/idrelations.tsv'):
            self.add_id_relations(r)
        self.id_settings = [self.id_setting_row(r) for r in read_tsv(folder + '/idsettings.tsv')]
        self.track = [(r['Table'], r['Auto'] == 'yes') for r in read_tsv(folder + '/tracktables.tsv')]
        self.track_fields = [(r['Table'], r['Primary field'], r['Extra fields'])
                             for r in read_tsv(folder + '/trackfields.tsv')]
        self.no_log = [r['Setting'] for r in read_tsv(folder + '/nolog.tsv')]
        self.word_tables = [self.word_row(r) for r in read_tsv(folder + '/wordtables.tsv')]

    # -- row readers
    def add_idents(self, r):
        items = []
        for part in split_top(r['Table identifiers in declaration order: code (record name, type)']):
            m = re.match(r'^(\w+) \((.*), ([\w-]+)\)$', part)
            if not m:
                raise DataError('%s: bad identifier %r' % (r['_where'], part))
            items.append((m.group(1), m.group(2), IDENT_TYPES[m.group(3)]))
        expand_count(r, items, r['_where'])
        self.idents.setdefault(r['Module'], []).extend(items)

    @staticmethod
    def calc_row(r):
        return {'field': r['Field'], 'display': r['Display name'], 'type': FIELD_TYPES.index(r['Type']),
                'size': int(r['Size']), 'domain': none(r['Domain']), 'related': none(r['Related field']),
                'class': r['Class'], 'tables': r['Tables'], 'position': r.get('Position', r.get('Order'))}

    @staticmethod
    def field_alias_rows(r):
        flags = (1 if r['Not automated'] == 'yes' else 0) | (2 if r['Deprecated'] == 'yes' else 0)
        return [(t.strip(), r['Field'], r['Alias'], flags) for t in r['Tables'].split(',')]

    @staticmethod
    def domain_row(r):
        flags = 0
        for name in [x.strip() for x in r['Flags'].split(',') if none(x.strip())]:
            flags |= 1 << DOMAIN_FLAGS.index(name)
        return (r['Domain and table'], r['Module'], r['Description'], none(r['Key field']),
                none(r['Description field']), flags)

    def add_relations(self, r):
        domain = r['Domain']
        ops = [code_relation(domain, t, f, marks, r['_where'])
               for t, f, marks in groups(r['Referencing tables with their fields, in declaration order'])]
        self.relations.setdefault(domain, []).extend(expand_count(r, ops, r['_where']))

    def add_settings(self, r):
        items = []
        for part in split_top(r['Settings in declaration order, as module: setting name (per-user settings marked *per user*)']):
            module, _, names = part.partition(':')
            for name in split_top(names, ','):
                per_user = name.endswith('(per user)')
                items.append(op('moSetting', r['Domain'], module.strip(), name.replace('(per user)', '').strip(),
                                flags=1 if per_user else 0))
        self.settings.setdefault(r['Domain'], []).extend(expand_count(r, items, r['_where']))

    @staticmethod
    def id_domain_row(r):
        return (r['ID domain and table'], r['Module'], r['Description'], r['Key field'], r['Key description'],
                r['Has memos'] == 'yes')

    def add_id_relations(self, r):
        domain = r['ID domain']
        module = self.id_domain_module(domain)
        ops = [id_relation(domain, module, t, f, marks)
               for t, f, marks in groups(r['Referencing tables with their fields, in declaration order'])]
        self.id_relations.setdefault(domain, []).extend(expand_count(r, ops, r['_where']))

    def id_domain_module(self, domain):
        for d in getattr(self, 'id_domains', []):
            if d[0] == domain:
                return d[1]
        raise DataError('record-id domain %s is not declared' % domain)

    @staticmethod
    def id_setting_row(r):
        return {'order': int(r['Order']), 'domain': r['Record-id domain'], 'module': r['Module'],
                'name': r['Setting'], 'per_user': r['Per user'] == 'yes', 'declared': r['Declared']}

    @staticmethod
    def word_row(r):
        sources = []
        for part in split_top(r['Sources in order (source table: word field, field mappings)']):
            table, _, rest = part.partition(':')
            word, _, mappings = rest.strip().partition(', ')
            sources.append((table.strip(), none(word.strip()), mappings.strip()))
        return (r['Word table'], r['Control table'], r['Record name'], sources)

    # -- load order
    def ops(self):
        out = []
        for r in self.modules:
            out.append(op('moModule', r['Code'], r['Name'], none(r['Main table']), n=int(r['Flags'].split()[0])))
        for a, b in self.depends:
            out.append(op('moDepends', a, b))
        for module, items in self.idents.items():
            for code, name, kind in items:
                out.append(op('moIdent', module, code, name, n=kind))
        for c in self.calcs:
            out.append(op('moCalc', c['field'], c['display'], c['domain'], c['related'], c['class'], c['tables'],
                          n=c['type'], m=c['size']))
        for table, field, alias, flags in self.field_aliases:
            out.append(op('moFieldAlias', table, field, alias, flags=flags))
        for table, index, alias in self.index_aliases:
            out.append(op('moIndexAlias', table, index, alias))
        for d in self.domains:
            out.append(op('moDomain', *d[:5], n=d[5]))
        for domain in self.settings:
            if domain not in self.relations:
                raise DataError('settings of %s have no relations to follow' % domain)
        for domain, rels in self.relations.items():
            out += rels + self.settings.get(domain, [])
        for d in self.id_domains:
            out.append(op('moIDDomain', *d[:5], flags=1 if d[5] else 0))
        after_relations = [s for s in self.id_settings if s['declared'].startswith('after the record-id relations')]
        for domain, rels in self.id_relations.items():
            out += rels
            for s in after_relations:
                if s['declared'].endswith(' ' + domain):
                    out.append(op('moIDSetting', s['domain'], s['module'], s['name'], flags=int(s['per_user'])))
        for module in PERIOD_MODULES:
            out.append(op('moPeriodSettings', 'COPERIOD', module))
        for s in self.id_settings:
            if s['declared'] == 'after the period step':
                out.append(op('moIDSetting', s['domain'], s['module'], s['name'], flags=int(s['per_user'])))
        for table, auto in self.track:
            out.append(op('moTrackTable', table, flags=int(auto)))
        for table, primary, extra in self.track_fields:
            out.append(op('moTrackFields', table, primary, extra))
        for key in self.no_log:
            out.append(op('moNoLog', key))
        for table, ctrl, record, _ in self.word_tables:
            out.append(op('moWordTable', table, ctrl, record))
        order = [w[0] for w in self.word_tables]
        # contact word sources come before the analysis word sources of the same ledger
        for first, second in (('ARCTWORD', 'ARANWORD'), ('APCTWORD', 'APANWORD')):
            if first in order and second in order and order.index(second) < order.index(first):
                i, j = order.index(second), order.index(first)
                order[i], order[j] = order[j], order[i]
        by_name = {w[0]: w for w in self.word_tables}
        for name in order:
            for table, word, mappings in by_name[name][3]:
                out.append(op('moWordSource', name, table, word, mappings))
        return out


def common_ops(folder):
    out = []
    for r in read_tsv(folder + '/modules.tsv'):
        out.append(op('moModule', r['Code'], r['Name'], none(r['Main table']), n=int(r['Flags'].split()[0])))
    for r in read_tsv(folder + '/idents.tsv'):
        for part in split_top(r['Table identifiers in declaration order: code (record name, type)']):
            m = re.match(r'^(\w+) \((.*), ([\w-]+)\)$', part)
            out.append(op('moIdent', r['Module'], m.group(1), m.group(2), n=IDENT_TYPES[m.group(3)]))
    for r in read_tsv(folder + '/domaindefs.tsv'):
        out.append(op('moDomainDef', r['Domain'], none(r['Meta domain']), n=FIELD_TYPES.index(r['Type']),
                      m=int(r['Size']), f=int(r['Display width'] or 0), flags=1 if r['Upper case'] == 'yes' else 0))
    for r in read_tsv(folder + '/domains.tsv'):
        d = Edition.domain_row(r)
        out.append(op('moDomain', *d[:5], n=d[5]))
    for r in read_tsv(folder + '/relations.tsv'):
        out += [code_relation(r['Domain'], t, f, marks, r['_where'])
                for t, f, marks in groups(r['Referencing tables with their fields, in declaration order'])]
    for r in read_tsv(folder + '/idrelations.tsv'):
        out += [id_relation(r['ID domain'], 'SY', t, f, marks)
                for t, f, marks in groups(r['Referencing tables with their fields, in declaration order'])]
    return out


def first_edition(data):
    """The second edition with the first edition's differences applied."""
    e = Edition(data + '/second')
    first = data + '/first'
    for r in read_tsv(first + '/idents.tsv'):
        e.add_idents(r)
    for r in read_tsv(first + '/domains.tsv'):
        d = Edition.domain_row(r)
        names = [x[0] for x in e.domains]
        if d[0] in names:
            e.domains[names.index(d[0])] = d
        else:  # after the last domain of its module
            last = max(i for i, x in enumerate(e.domains) if x[1] == d[1])
            e.domains.insert(last + 1, d)
    for r in read_tsv(first + '/iddomains.tsv'):
        d = Edition.id_domain_row(r)
        last = max(i for i, x in enumerate(e.id_domains) if x[1] == d[1])
        e.id_domains.insert(last + 1, d)
    removed = read_tsv(first + '/removed.tsv')
    for r in removed:
        if r['Kind'] == 'relation':
            rels = e.relations[r['Domain or alias']]
            match = [o for o in rels if o[5][1:3] == (r['Table'], r['Field or index'])]
            if len(match) != 1:
                raise DataError('%s: no single relation to remove' % r['_where'])
            rels.remove(match[0])
        elif r['Kind'] == 'field alias':
            e.field_aliases = [a for a in e.field_aliases if a[:3] != (r['Table'], r['Field or index'], r['Domain or alias'])]
        elif r['Kind'] == 'index alias':
            e.index_aliases = [a for a in e.index_aliases if a != (r['Table'], r['Field or index'], r['Domain or alias'])]
    for r in read_tsv(first + '/relations.tsv'):
        e.add_relations(r)
    for r in read_tsv(first + '/settings.tsv'):
        e.add_settings(r)
    for r in read_tsv(first + '/idrelations.tsv'):
        e.add_id_relations(r)
    for r in read_tsv(first + '/idsettings.tsv'):
        e.id_settings.insert(2, Edition.id_setting_row(r)) if r['Record-id domain'] == 'COPERIOD' else \
            e.id_settings.append(Edition.id_setting_row(r))
    for r in read_tsv(first + '/fieldaliases.tsv'):
        e.field_aliases += Edition.field_alias_rows(r)
    for r in read_tsv(first + '/tracktables.tsv'):
        e.track.append((r['Table'], r['Auto'] == 'yes'))
    for r in read_tsv(first + '/wordtables.tsv'):
        w = Edition.word_row(r)
        existing = [x for x in e.word_tables if x[0] == w[0]]
        if existing:
            existing[0][3].extend(w[3])
        else:
            e.word_tables.append(w)
    # calculated fields: a plain position replaces that declaration, "+n" inserts after it
    calcs = {c['position']: c for c in e.calcs}
    positions = [c['position'] for c in e.calcs]
    for r in read_tsv(first + '/calcs.tsv'):
        c = Edition.calc_row(r)
        if c['position'].startswith('+'):
            at = positions.index(c['position'][1:])
            while at + 1 < len(positions) and positions[at + 1].startswith('+' + c['position'][1:]):
                at += 1
            positions.insert(at + 1, c['position'] + '.')
            calcs[c['position'] + '.'] = c
        else:
            calcs[c['position']] = c
    e.calcs = [calcs[p] for p in positions]
    return e


# ---- output -----------------------------------------------------------------------------------

def cxx_string(text):
    out = 'u"'
    for ch in text:
        if ch in '"\\':
            out += '\\' + ch
        elif ord(ch) < 32 or ord(ch) > 126:
            out += '\\u%04x' % ord(ch)
        else:
            out += ch
    return out + '"'


def render(name, ops, source):
    lines = ['// Generated by tools/dictgen.py from %s: do not edit.' % source,
             '#include "uMeta80Tables.h"', '', 'namespace ledgora {', '',
             'const TzvMetaOp %sOps[] = {' % name]
    for kind, flags, n, m, f, args in ops:
        strs = ', '.join(cxx_string(a) for a in args)
        lines.append('    {%s, %d, %d, %d, %d, {%s}},' % (kind, flags, n, m, f, strs))
    lines += ['};', 'const size_t %sOpCount = sizeof(%sOps) / sizeof(%sOps[0]);' % (name, name, name), '',
              '}  // namespace ledgora', '']
    return '\n'.join(lines)


def outputs(data):
    return {
        'uMeta80Tables_Common.cpp': render('Meta80Common', common_ops(data + '/common'), 'data/common'),
        'uMeta80Tables_Second.cpp': render('Meta80Second', Edition(data + '/second').ops(), 'data/second'),
        'uMeta80Tables_First.cpp': render('Meta80First', first_edition(data).ops(),
                                          'data/second and data/first'),
    }


def main(argv):
    check = argv[1:2] == ['--check']
    args = argv[2:] if check else argv[1:]
    if len(args) != 2:
        print(__doc__)
        return 2
    data, out_dir = args
    try:
        files = outputs(data)
    except (DataError, KeyError, ValueError) as e:
        print('dictgen: %s' % e, file=sys.stderr)
        return 1
    stale = []
    for name, text in files.items():
        path = os.path.join(out_dir, name)
        if check:
            current = open(path, encoding='utf-8').read() if os.path.exists(path) else None
            if current != text:
                stale.append(name)
        else:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
    if stale:
        print('dictgen: stale generated files: %s (run tools/dictgen.py %s %s)' % (', '.join(stale), data, out_dir),
              file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
