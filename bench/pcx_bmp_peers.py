#!/usr/bin/python3
"""Times the peers on a file in their own process, without their start-up:
  pcx_bmp_peers.py pillow-read FILE N      Pillow decodes FILE N times
  pcx_bmp_peers.py pillow-write FILE N     Pillow writes FILE's pixels N times
                                           (as FILE's format, into a file beside it)
  pcx_bmp_peers.py magick-read FILE N      ImageMagick decodes FILE N times,
                                           less the time of a run on a 1x1 image
Prints the mean seconds of one decode or encode."""
import subprocess
import sys
import time

mode, name, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])


def mean(action):
    start = time.perf_counter()
    for _ in range(repeats):
        action()
    return (time.perf_counter() - start) / repeats


if mode.startswith("pillow"):
    from PIL import Image
    if mode == "pillow-read":
        seconds = mean(lambda: Image.open(name).load())
    else:
        im = Image.open(name)
        im.load()
        fmt = im.format
        target = name + ".peer"
        seconds = mean(lambda: im.save(target, fmt))
else:
    convert = "/usr/bin/convert"
    run = lambda *a: subprocess.run([convert, *a, "null:"], check=True)
    seconds = mean(lambda: run(name)) - mean(lambda: run("-size", "1x1", "xc:white"))
print(f"{seconds:.6f}")
