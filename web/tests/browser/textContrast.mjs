// Text contrast measured from pixels, as a reader sees it: the page is shot as painted and with its
// texts made transparent, and each text's glyphs are set against what is painted right behind
// them, so a glow, a gradient, a shadow or a translucent layer under them counts.
import { decodePng } from './screenshots.mjs';

const linear = (channel) => {
  const c = channel / 255;
  return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
};
const luminance = ({ channels, data }, k) =>
  0.2126 * linear(data[k * channels]) + 0.7152 * linear(data[k * channels + 1]) + 0.0722 * linear(data[k * channels + 2]);
const ratio = (a, b) => (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);

/**
 * Every text of `root` that is seen whole (no other layer over it, not clipped away), as
 * {text, ratio, large}. Only elements that hold text alone are read, so a differently coloured
 * child never counts as the backdrop of its parent.
 */
export async function measureTexts(page, root) {
  const clips = await page.$$eval(`${root} *`, (nodes) =>
    nodes.flatMap((node) => {
      if (node.childNodes.length === 0 || [...node.childNodes].some((child) => child.nodeType !== Node.TEXT_NODE)) return [];
      if (node.textContent.trim() === '' || node.closest('[inert], [aria-hidden="true"]') !== null) return [];
      const range = document.createRange();
      range.selectNodeContents(node);
      const text = range.getBoundingClientRect();
      let box = node.getBoundingClientRect();
      for (let up = node.parentElement; up; up = up.parentElement) {
        if (getComputedStyle(up).overflow === 'visible') continue;
        const outer = up.getBoundingClientRect();
        box = DOMRect.fromRect({
          x: Math.max(box.left, outer.left),
          y: Math.max(box.top, outer.top),
          width: Math.min(box.right, outer.right) - Math.max(box.left, outer.left),
          height: Math.min(box.bottom, outer.bottom) - Math.max(box.top, outer.top),
        });
      }
      const left = Math.max(text.left, box.left, 0);
      const top = Math.max(text.top, box.top, 0);
      const width = Math.min(text.right, box.right, innerWidth) - left;
      const height = Math.min(text.bottom, box.bottom, innerHeight) - top;
      if (width < 3 || height < 3) return [];
      const seen = [0.1, 0.5, 0.9].every((at) => {
        const over = document.elementFromPoint(left + width * at, top + height / 2);
        return over !== null && (node.contains(over) || over.contains(node));
      });
      if (!seen) return [];
      const style = getComputedStyle(node);
      const size = Number.parseFloat(style.fontSize);
      const weight = Number.parseInt(style.fontWeight, 10);
      node.setAttribute('data-contrast-probe', '');
      return [{ text: node.textContent.trim().slice(0, 40), clip: { x: left, y: top, width, height }, large: size >= 24 || (size >= 18.66 && weight >= 700) }];
    }),
  );
  // One shot as painted and one with every measured text made transparent: a text drawn over
  // another one is then set against the bare backdrop, which the seen-whole rule above keeps rare.
  const painted = decodePng(await page.screenshot({ animations: 'disabled' }));
  await page.$$eval('[data-contrast-probe]', (nodes) => {
    for (const node of nodes) {
      node.style.setProperty('color', 'transparent', 'important');
      node.style.setProperty('-webkit-text-fill-color', 'transparent', 'important');
      node.style.setProperty('text-shadow', 'none', 'important');
    }
  });
  const bare = decodePng(await page.screenshot({ animations: 'disabled' }));
  await page.$$eval('[data-contrast-probe]', (nodes) => {
    for (const node of nodes) {
      for (const name of ['color', '-webkit-text-fill-color', 'text-shadow']) node.style.removeProperty(name);
      node.removeAttribute('data-contrast-probe');
    }
  });
  const results = [];
  for (const { text, clip, large } of clips) {
    // The glyphs' cores: the tenth of the pixels that changed most when the text went, each set
    // against the pixel painted behind it there.
    const pairs = [];
    for (let y = Math.floor(clip.y); y < Math.min(painted.height, Math.ceil(clip.y + clip.height)); y += 1) {
      for (let x = Math.floor(clip.x); x < Math.min(painted.width, Math.ceil(clip.x + clip.width)); x += 1) {
        const k = y * painted.width + x;
        const pair = [luminance(painted, k), luminance(bare, k)];
        if (Math.abs(pair[0] - pair[1]) > 0.002) pairs.push(pair);
      }
    }
    if (pairs.length === 0) continue;
    pairs.sort((a, b) => Math.abs(b[0] - b[1]) - Math.abs(a[0] - a[1]));
    const cores = pairs.slice(0, Math.ceil(pairs.length / 10)).map(([a, b]) => ratio(a, b)).sort((a, b) => a - b);
    results.push({ text, ratio: Math.round(cores[Math.floor(cores.length / 2)] * 100) / 100, large });
  }
  return results;
}
