// The page's sound output: plays the buffers SDL mixes on the main thread, in order, and
// tells the page each time one is used up so it can send another (see index.html).
"use strict";
registerProcessor("vorla-out", class extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = [];
    this.at = 0;
    this.port.onmessage = (e) => this.queue.push(e.data);
  }

  process(inputs, outputs) {
    const out = outputs[0];
    for (let i = 0; i < out[0].length; i++) {
      if (!this.queue.length) break;
      const buffer = this.queue[0];
      for (let c = 0; c < out.length; c++) out[c][i] = buffer[Math.min(c, buffer.length - 1)][this.at];
      if (++this.at >= buffer[0].length) {
        this.queue.shift();
        this.at = 0;
        this.port.postMessage(1);
      }
    }
    return true;
  }
});
