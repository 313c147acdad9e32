// Finds text a writer cannot read whole in a region of the page: a placeholder cut by its field, text cut
// without an ellipsis, and text cut with one that does not show its whole self under the pointer.

/** Runs in the page: the problems found inside the elements matching `selector`, one line each. */
function scan(selector) {
  const out = [];
  const canvas = document.createElement('canvas').getContext('2d');
  const textWidth = (text, style) => {
    canvas.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    canvas.letterSpacing = style.letterSpacing === 'normal' ? '0px' : style.letterSpacing;
    return canvas.measureText(text).width;
  };
  // Text for screen readers alone (clipped to a pixel) is not drawn, so it is not cut either.
  const shown = (el) => el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden' && el.getBoundingClientRect().width > 1;
  const name = (el) => `${el.tagName.toLowerCase()}${el.className && typeof el.className === 'string' ? '.' + el.className.trim().split(/\s+/).join('.') : ''}`;
  for (const region of document.querySelectorAll(selector)) {
    for (const el of region.querySelectorAll('*')) {
      if (!shown(el)) continue;
      const style = getComputedStyle(el);
      const field = el instanceof HTMLInputElement || el instanceof HTMLTextAreaElement;
      if (field && el.value === '' && el.placeholder) {
        const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
        if (el instanceof HTMLInputElement && textWidth(el.placeholder, getComputedStyle(el, '::placeholder')) > room + 1)
          out.push(`placeholder cut: “${el.placeholder}” in ${name(el)}`);
        continue;
      }
      const ellipsis = style.textOverflow === 'ellipsis' || style.webkitLineClamp !== 'none';
      const whole = field ? el.value : el instanceof HTMLSelectElement ? el.selectedOptions[0]?.text ?? '' : el.textContent.replace(/\s+/g, ' ').trim();
      const ownText = field || el instanceof HTMLSelectElement || [...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim() !== '');
      if (!ownText || whole === '') continue;
      const room = el.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      // A choice's box does not report its text's width: measure the chosen option.
      const cutSideways = el instanceof HTMLSelectElement ? textWidth(whole, style) > room + 1 : el.scrollWidth > el.clientWidth + 1 && !/visible/.test(style.overflowX);
      const cutBelow = style.webkitLineClamp !== 'none' && el.scrollHeight > el.clientHeight + 1;
      if (!cutSideways && !cutBelow) continue;
      if (/auto|scroll/.test(style.overflowX) && !field) continue;
      if (!ellipsis && !field) {
        out.push(`cut without “…”: “${whole}” in ${name(el)}`);
        continue;
      }
      el.dispatchEvent(new PointerEvent('pointerover', { bubbles: true }));
      if (!(el.getAttribute('title') ?? '').includes(whole)) out.push(`cut, and not whole on hover: “${whole}” in ${name(el)}`);
    }
  }
  return out;
}

/** What cannot be read whole inside `selector` on `page` (a Playwright page). */
export const cutTexts = (page, selector) => page.evaluate(scan, selector);
