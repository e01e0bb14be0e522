# SPDX-License-Identifier: MIT
# Converts the single-step corpus (gzipped JSON) to lines a C++ runner reads.
import gzip, json, os, subprocess, sys
from multiprocessing import Pool
repo = sys.argv[1]; out = sys.argv[2]
# The folder of the cases in the clone: v1 (the 8086 set, JSON with a
# binary copy in v1_binary) or v1_real_mode (the 80286 set, binary only).
folder = sys.argv[3] if len(sys.argv) > 3 else 'v1'
meta = json.loads(subprocess.run(['git', '-C', repo, 'show', f'HEAD:{folder}/metadata.json'], capture_output=True, check=True).stdout)['opcodes']
names = ['ax','bx','cx','dx','cs','ss','ds','es','sp','bp','si','di','ip','flags']
def mask_of(stem):
    parts = stem.split('.')
    e = meta[parts[0]]
    masks = []
    for r in range(8):
        w = e
        if 'reg' in e:
            w = e['reg'].get(parts[1] if len(parts) > 1 else str(r), {})
        masks.append(str(w.get('flags-mask', 0xFFFF)))
    return ' '.join(masks), e.get('status', 'split')
# The same cases in the corpus's chunked binary form: chunks of a 4-byte
# type and a 4-byte length; a TEST chunk holds its index and then NAME,
# BYTS, INIT and FINA (REGS: a mask of the registers present, in the order
# of `names`, then their words; RAM : a count, then 4-byte address and byte).
def chunks(data):
    at = 0
    while at + 8 <= len(data):
        kind = data[at:at + 4].decode('latin1')
        size = int.from_bytes(data[at + 4:at + 8], 'little')
        yield kind, data[at + 8:at + 8 + size]
        at += 8 + size
def snapshot(data):
    regs, ram = {}, []
    for kind, body in chunks(data):
        if kind == 'REGS':
            mask = int.from_bytes(body[0:2], 'little')
            at = 2
            for i, n in enumerate(names):
                if mask & (1 << i):
                    regs[n] = int.from_bytes(body[at:at + 2], 'little')
                    at += 2
        elif kind == 'RAM ':
            count = int.from_bytes(body[0:4], 'little')
            for k in range(count):
                e = body[4 + 5 * k:9 + 5 * k]
                ram.append([int.from_bytes(e[0:4], 'little'), e[4]])
    return {'regs': regs, 'ram': ram}
def from_moo(data):
    tests = []
    for kind, body in chunks(data):
        if kind != 'TEST':
            continue
        t = {'idx': int.from_bytes(body[0:4], 'little')}
        for sub, b in chunks(body[4:]):
            if sub == 'NAME':
                t['name'] = b[4:4 + int.from_bytes(b[0:4], 'little')].decode('latin1')
            elif sub == 'BYTS':
                t['bytes'] = list(b[4:4 + int.from_bytes(b[0:4], 'little')])
            elif sub == 'INIT':
                t['initial'] = snapshot(b)
            elif sub == 'FINA':
                t['final'] = snapshot(b)
        tests.append(t)
    return tests
def one(stem):
    got = subprocess.run(['git', '-C', repo, 'show', f'HEAD:{folder}/{stem}.json.gz'], capture_output=True)
    if got.returncode == 0:
        tests = json.loads(gzip.decompress(got.stdout))
    else:
        binary = 'v1_binary' if folder == 'v1' else folder
        got = subprocess.run(['git', '-C', repo, 'show', f'HEAD:{binary}/{stem}.MOO.gz'], capture_output=True)
        if got.returncode != 0:
            return stem + ' missing'
        tests = from_moo(gzip.decompress(got.stdout))
    mask, status = mask_of(stem)
    lines = [f'M {stem} {mask} {status} {len(tests)}']
    for t in tests:
        lines.append('T ' + str(t.get('idx', t.get('test_num'))) + ' ' + ''.join('%02X' % b for b in t['bytes']) + ' ' + t['name'].replace(' ', '_'))
        for key in ('initial', 'final'):
            st = t[key]
            regs = st['regs']
            ram = st['ram']
            lines.append(('I ' if key == 'initial' else 'F ') + ' '.join(str(regs.get(n, -1)) for n in names) + ' ' + str(len(ram)) + ' ' + ' '.join(f'{a} {v}' for a, v in ram))
    with open(os.path.join(out, stem + '.txt'), 'w') as f:
        f.write('\n'.join(lines) + '\n')
    return stem
listed = subprocess.run(['git', '-C', repo, 'ls-tree', '--name-only', 'HEAD', folder + '/'], capture_output=True, check=True, text=True).stdout.split()
stems = sorted(os.path.basename(p)[:-len(end)] for p in listed for end in ('.json.gz', '.MOO.gz') if p.endswith(end))
# (Where a JSON file is missing, the binary form of it may be there.)
with Pool(4) as p:
    for s in p.imap_unordered(one, stems):
        if s.endswith('missing'):
            print(s)
print(len(stems), 'files')
