# SPDX-License-Identifier: MIT
# Converts the single-step corpus (gzipped JSON) to lines a C++ runner reads.
import gzip, json, os, subprocess, sys
from multiprocessing import Pool
repo = sys.argv[1]; out = sys.argv[2]
meta = json.loads(subprocess.run(['git', '-C', repo, 'show', 'HEAD:v1/metadata.json'], capture_output=True, check=True).stdout)['opcodes']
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
def one(stem):
    got = subprocess.run(['git', '-C', repo, 'show', f'HEAD:v1/{stem}.json.gz'], capture_output=True)
    if got.returncode != 0:
        return stem + ' missing'
    data = got.stdout
    tests = json.loads(gzip.decompress(data))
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
stems = sorted(os.path.basename(p)[:-8] for p in subprocess.run(['git', '-C', repo, 'ls-tree', '--name-only', 'HEAD', 'v1/'], capture_output=True, check=True, text=True).stdout.split() if p.endswith('.json.gz'))
with Pool(4) as p:
    for s in p.imap_unordered(one, stems):
        if s.endswith('missing'):
            print(s)
print(len(stems), 'files')
