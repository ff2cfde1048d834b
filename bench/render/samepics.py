#!/usr/bin/env python3
"""pac2pic against another build of it on the same scenes: exit status, messages and picture
(but for the creation date in its header) must be the same.

    bench/render/samepics.py BEFORE_BIN THIS_BIN [count [seed [work]]]

BEFORE_BIN and THIS_BIN are build bin directories (their pac2pic; THIS_BIN's umbragen shadows
every scene, and the generators are taken from THIS_BIN/../bench). The scenes: the benchmark
scenes (cubes over a ground, a sphere over a ground grid) and mkscene's sample, each as it is
and shadowed; then count mutants of them (default 2000): vertex values scaled, negated, moved
onto pixel-centre values, made huge, tiny, infinite or NaN, and now and then any byte of the
file changed, each rendered as it is and shadowed. Every scene is rendered under options drawn
at random: picture size, field of view, ambient light, outlines. Prints the counts, and keeps
each scene that renders differently, with its options, in the work directory (default
/tmp/samepics).
"""
import os, random, re, struct, subprocess, sys

before, this = (os.path.realpath(p) for p in sys.argv[1:3])
count = int(sys.argv[3]) if len(sys.argv) > 3 else 2000
rng = random.Random(int(sys.argv[4]) if len(sys.argv) > 4 else 1)
work = sys.argv[5] if len(sys.argv) > 5 else "/tmp/samepics"
tools = os.path.join(os.path.dirname(this), "bench")
os.makedirs(work, exist_ok=True)
os.chdir(work)

VERTLIST = 10          # the packet major of a vertex list
VERTLIST_IMAGE = 74    # the bytes of its record before the values
SIZES = [(16, 12), (41, 23), (3, 40), (64, 48), (320, 240), (640, 480), (1000, 700), (1920, 1080)]

def make_bases():
    subprocess.run([os.path.join(tools, "scenegen"), "1", "cubes1.pac"], check=True)
    subprocess.run([os.path.join(tools, "scenegen"), "4", "cubes4.pac"], check=True)
    subprocess.run([os.path.join(tools, "shadowgen"), "sphere2k.pac", "2000", "500"], check=True, capture_output=True)
    subprocess.run([os.path.join(tools, "shadowgen"), "sphere300.pac", "300", "100", "rg"], check=True,
                   capture_output=True)
    subprocess.run([os.path.join(this, "mkscene"), "sample.pac"], check=True, capture_output=True)
    return [open(n, "rb").read() for n in ("cubes1.pac", "cubes4.pac", "sphere2k.pac", "sphere300.pac", "sample.pac")]

def packets(data):
    at = 0
    while at + 8 <= len(data):
        n = struct.unpack_from("<i", data, at + 4)[0]
        if n < 0:
            return
        yield data[at], at + 8, min(n, len(data) - at - 8)
        at += 8 + n + ((8 + n) & 1)

def changed(v):
    if v != v or abs(v) == float("inf"):
        v = 1.0
    r = rng.random()
    if r < 0.2: return v * rng.uniform(0.5, 2.0)
    if r < 0.3: return -v
    if r < 0.4: return round(v) + 0.5
    if r < 0.5: return rng.choice([0.0, 1e-30, -1e-30, 1e30, -1e30, 3e38, 384.0, 383.999, 1.0])
    if r < 0.6: return v + rng.uniform(-1, 1) * 10 ** rng.randint(-6, 3)
    if r < 0.65: return float("nan")
    if r < 0.7: return float("inf")
    return v + rng.gauss(0, abs(v) * 0.05 + 1)

def mutant(data):
    b = bytearray(data)
    lists = [(s, n) for t, s, n in packets(data) if t == VERTLIST and n > VERTLIST_IMAGE + 4]
    for _ in range(rng.randint(1, 12)):
        if lists and rng.random() < 0.9:
            s, n = rng.choice(lists)
            at = s + VERTLIST_IMAGE + 4 * rng.randrange((n - VERTLIST_IMAGE) // 4)
            try:
                struct.pack_into("<f", b, at, changed(struct.unpack_from("<f", b, at)[0]))
            except (OverflowError, ValueError):
                struct.pack_into("<f", b, at, float("inf"))
        else:
            b[rng.randrange(len(b))] = rng.randrange(256)
    return bytes(b)

def render(bin_dir, args, scene):
    if os.path.exists("out.pic"):
        os.remove("out.pic")
    p = subprocess.run([os.path.join(bin_dir, "pac2pic")] + args + [scene, "out.pic"], capture_output=True,
                       timeout=300)
    pic = None
    if os.path.exists("out.pic"):
        d = open("out.pic", "rb").read()
        pic = d[:128] + d[160:]
    # A damaged stream's dump shows addresses, which change from run to run.
    return p.returncode, re.sub(rb"0x[0-9a-f]+", b"0x", p.stderr), pic

runs = same = pictures = 0
def compare(scene, label):
    global runs, same, pictures
    w, h = rng.choice(SIZES)
    args = ["-r", str(w), str(h), "-f", str(rng.choice([5, 30, 60, 90, 120, 170, 179])),
            "-a", str(rng.choice([1, 0.25]))]
    if rng.random() < 0.3:
        args.append("-V")
    a, b = render(before, args, scene), render(this, args, scene)
    runs += 1
    pictures += a[2] is not None
    if a == b:
        same += 1
        return
    keep = "differs%d" % runs
    os.makedirs(keep, exist_ok=True)
    os.replace(scene, os.path.join(keep, scene))
    open(os.path.join(keep, "args"), "w").write(" ".join(args) + "\n")
    print("differs:", label, " ".join(args), "exit", a[0], b[0], "kept in", os.path.join(work, keep))

def shadowed(scene):
    if os.path.exists("shadowed.pac"):
        os.remove("shadowed.pac")
    subprocess.run([os.path.join(this, "umbragen"), scene, "shadowed.pac"], capture_output=True, timeout=300)
    return os.path.exists("shadowed.pac")

bases = make_bases()
for i, data in enumerate(bases):
    open("scene.pac", "wb").write(data)
    for _ in range(4):
        compare("scene.pac", "base %d" % i)
    if shadowed("scene.pac"):
        for _ in range(4):
            compare("shadowed.pac", "base %d shadowed" % i)
for i in range(count):
    open("scene.pac", "wb").write(mutant(rng.choice(bases)))
    compare("scene.pac", "mutant %d" % i)
    if shadowed("scene.pac"):
        compare("shadowed.pac", "mutant %d shadowed" % i)
print("%d renderings, %d the same (%d with a picture), %d differ" % (runs, same, pictures, runs - same))
sys.exit(0 if runs == same else 1)
