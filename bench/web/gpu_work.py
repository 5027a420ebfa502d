#!/usr/bin/env python3
"""The GPU work of one frame of the page, measured in the page: draw calls, triangles,
fragments shaded (pixels drawn, every layer counted) and a shader cost (each draw call's
fragments times the statements of its fragment shader), over frames of the menu and of play, on
a phone of 412 x 915 CSS pixels at 2.625 (canvas capped at ratio 2), with the 3D view at
scale 1 and at its lowest. Beside them, the budget a mid-range phone holds at 60 fps.

Then the frame rate this machine's software renderer (SwiftShader) gives in play at those
resolutions and at ratio 1, in interleaved rounds (medians): what the resolution buys where
the pixels are what costs.

    bench/web/gpu_work.py [--frames N] [--rounds R]
(run from the repository after scripts/web-build and a desktop build in build/)

How: a script in the page wraps WebGL 2's calls. Draw calls and triangles are counted as
they are issued. For fragments, the page is loaded with every fragment shader ending in
one that writes 1/255 with additive blending, so each framebuffer holds, per pixel, how many
fragments reached it; the script reads the viewport back before and after each draw call.
A fragment that is discarded or fails the depth test is not counted (as a tiler would not
shade it). Reading back needs a framebuffer that is not multisampled: the software renderer
draws without the game's own multisampling (the canvas's antialiasing resolves on reading).
"""
import argparse
import json
import statistics
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "web"))
from browser import Browser  # noqa: E402
from services import Services  # noqa: E402

PHONE = {"width": 412, "height": 915, "deviceScaleFactor": 2.625, "mobile": True}
# A mid-range phone (Mali-G52 MC2 / Adreno 610 class: about 1.5 to 2 Gpixel/s of fill at
# best, a quarter of it for blended, textured work) at 60 fps, with room for the browser's
# own compositing.
BUDGET = {"draw_calls": 150, "triangles": 100_000, "fragments": 6_000_000, "shader_cost": 60_000_000}

COUNTER = r"""
(() => {
  const counting = new URLSearchParams(location.search).has("count-fragments");
  const P = WebGL2RenderingContext.prototype;
  const real = {};
  const wrap = (name, before) => {
    real[name] = P[name];
    P[name] = function (...args) { return before.apply(this, args) ? undefined : real[name].apply(this, args); };
  };
  const frame = { draw_calls: 0, triangles: 0, fragments: 0, shader_cost: 0 };
  const frames = [];
  const sources = new Map(), statements = new Map();
  let program = null, viewport = [0, 0, 0, 0];

  // A shader's statements: the semicolons inside its functions (a rough measure of its work).
  const statementsOf = (source) => {
    let depth = 0, n = 0;
    for (const c of source) {
      if (c === "{") depth++;
      else if (c === "}") depth--;
      else if (c === ";" && depth > 0) n++;
    }
    return n;
  };
  wrap("shaderSource", function (shader, source) {
    sources.set(shader, source);
    if (!counting || this.getShaderParameter(shader, this.SHADER_TYPE) !== this.FRAGMENT_SHADER) return false;
    const out = /out\s+(?:highp\s+|mediump\s+|lowp\s+)?vec4\s+(\w+)\s*;/.exec(source);
    if (!out) return false;
    real.shaderSource.call(this, shader, source.replace(/void\s+main\s*\(\s*\)/, "void vorla_main()") +
      `\nvoid main() { vorla_main(); ${out[1]} = vec4(1.0 / 255.0); }\n`);
    return true;
  });
  wrap("attachShader", function (p, shader) {
    if (this.getShaderParameter(shader, this.SHADER_TYPE) === this.FRAGMENT_SHADER)
      statements.set(p, statementsOf(sources.get(shader) || ""));
    return false;
  });
  wrap("viewport", function (x, y, w, h) { viewport = [x, y, w, h]; return false; });
  wrap("useProgram", function (p) {
    program = p;
    if (counting) { this.enable(this.BLEND); real.blendFunc.call(this, this.ONE, this.ONE); }
    return false;
  });
  if (counting) {
    // Additive, so each fragment adds one; the game's own blending and clear colour set aside.
    wrap("blendFunc", () => true);
    wrap("blendFuncSeparate", () => true);
    wrap("disable", function (cap) { return cap === this.BLEND; });
    wrap("clearColor", function () { real.clearColor.call(this, 0, 0, 0, 0); return true; });
  }
  // The fragments in the viewport of the framebuffer drawn into.
  const filled = (gl) => {
    const [x, y, w, h] = viewport;
    if (w <= 0 || h <= 0) return 0;
    const pixels = new Uint8Array(w * h * 4);
    gl.readPixels(x, y, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
    let n = 0;
    for (let i = 0; i < pixels.length; i += 4) n += pixels[i];
    return n;
  };
  // Each draw call's fragments, read before and after it, weighed by its own shader.
  const counted = (name, count, instances) => {
    const draw = P[name];
    P[name] = function (...args) {
      const before = counting ? filled(this) : 0;
      draw.apply(this, args);
      const mode = args[0], n = count(args);
      frame.draw_calls++;
      frame.triangles += (mode === this.TRIANGLES ? Math.floor(n / 3) :
        (mode === this.TRIANGLE_STRIP || mode === this.TRIANGLE_FAN) ? Math.max(0, n - 2) : 0) * (instances(args) || 1);
      if (!counting) return;
      const fragments = filled(this) - before;
      frame.fragments += fragments;
      frame.shader_cost += fragments * (statements.get(program) || 0);
    };
  };
  counted("drawArrays", (a) => a[2], () => 1);
  counted("drawElements", (a) => a[1], () => 1);
  counted("drawArraysInstanced", (a) => a[2], (a) => a[3]);
  counted("drawElementsInstanced", (a) => a[1], (a) => a[4]);
  // A frame ends when the browser's animation callback returns.
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => raf((t) => {
    callback(t);
    if (frame.draw_calls) frames.push(Object.assign({}, frame));
    frame.draw_calls = frame.triangles = frame.fragments = frame.shader_cost = 0;
  });
  window.vorlaGpuFrames = () => frames.splice(0);
})();
"""


def measure(services, query, frames, play):
    with Browser() as browser:
        page = browser.new_phone_page()
        page.call("Emulation.setDeviceMetricsOverride", PHONE)
        page.call("Page.addScriptToEvaluateOnNewDocument", {"source": COUNTER})
        page.navigate(services.url + query)
        page.wait_for_first_frame()
        time.sleep(1)
        if play:
            page.tap(200, 500)
            page.wait_for_trace(lambda e: e["ev"] == "hop", what="the first hop")
        page.evaluate("vorlaGpuFrames()")
        # Each draw call is read back twice: a counted frame takes a while.
        deadline = time.monotonic() + 60
        got = []
        while len(got) < frames and time.monotonic() < deadline:
            time.sleep(0.5)
            got += page.evaluate("vorlaGpuFrames()")
        got = got[:frames]
        resolution = page.evaluate("Module.vorlaResolution()")
        if not got:
            raise RuntimeError("no frames were counted")
        keys = ("draw_calls", "triangles", "fragments", "shader_cost")
        return {k: statistics.median(f[k] for f in got) for k in keys}, resolution, len(got)


RATE = ("new Promise(r => { let n = 0; const t = performance.now(); const f = () => (++n,"
        " performance.now() - t < 2000 ? requestAnimationFrame(f) : r(n * 1000 / (performance.now() - t)));"
        " requestAnimationFrame(f); })")
RATE_CASES = ("ratio=2&scale=1", "ratio=2&scale=0.5", "ratio=1&scale=1")


def frame_rates(services, rounds):
    rates = {case: [] for case in RATE_CASES}
    with Browser() as browser:
        for _ in range(rounds):
            for case in RATE_CASES:
                page = browser.new_phone_page()
                page.call("Emulation.setDeviceMetricsOverride", PHONE)
                page.navigate(services.url + "?trace&seed=7&" + case)
                page.wait_for_first_frame()
                time.sleep(1)
                page.tap(200, 500)
                time.sleep(2)  # the countdown, then play
                rates[case].append(page.evaluate(RATE))
                page.call("Page.close")
    return {case: statistics.median(v) for case, v in rates.items()}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--frames", type=int, default=60)
    parser.add_argument("--rounds", type=int, default=5)
    args = parser.parse_args()
    site = ROOT / "build-web" / "site"
    services = Services(str(ROOT / "build/apps/vorla-leaderboard/vorla-leaderboard"), site)
    try:
        print(f"budget, a mid-range phone at 60 fps: {BUDGET}")
        for what, play in (("menu", False), ("play", True)):
            for scale in (1, 0.5):
                counts, resolution, n = measure(services, f"?trace&count-fragments&seed=7&scale={scale}", args.frames,
                                                play)
                print(f"{what}, 3D view at {scale} of {resolution['canvas']} ({resolution['view']}): "
                      f"{counts['draw_calls']:.0f} draw calls, {counts['triangles']:.0f} triangles, "
                      f"{counts['fragments'] / 1e6:.2f} M fragments, shader cost {counts['shader_cost'] / 1e6:.1f} M "
                      f"(median of {n} frames)")
        rates = frame_rates(services, args.rounds)
        print("frames a second in play, SwiftShader: " +
              ", ".join(f"{case.replace('&', ' ')} {rate:.1f}" for case, rate in rates.items()) +
              f" (medians of {args.rounds} interleaved rounds)")
    finally:
        services.close()


if __name__ == "__main__":
    main()
