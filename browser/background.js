// Sends the tab the user is on to モヴレル through its native messaging host (movrel-host):
// the whole page as one picture, its text and address, and the pictures it shows.
//
// How the page is photographed, per browser:
// - Firefox: tabs.captureTab with a rectangle of the document, a few tall slices. It needs no
//   scrolling and no extra permission, and the slices join without a seam.
// - Chromium: tabs.captureVisibleTab sees only the window and at most twice a second, so a
//   20000-pixel page in an 800-pixel window would take over ten seconds. The DevTools protocol
//   (chrome.debugger) has no such limit: the page is scrolled a window at a time (sticky elements
//   made static, fixed ones drawn once) and each window is photographed, a second or two for
//   such a page. One call for a rectangle taller than the window would be simpler, but headless
//   Chromium then repeats the window's rows. The debugger shows its infobar while attached, for
//   those seconds. When it cannot attach (the page's developer tools are open), the
//   captureVisibleTab pieces are the fallback.
'use strict';

const api = typeof browser !== 'undefined' ? browser : chrome;
// Chromium only (Firefox photographs with tabs.captureTab).
const devtools = api.tabs.captureTab ? null : api['debugger'];

const HOST = 'org.movrel.host';
const MENU_ID = 'movrel-send';
const SLICE_ROWS = 4096;          // page rows per screenshot (Firefox)
const MAX_HEIGHT = 65500;         // the tallest picture the host writes
const MAX_PICTURES = 300;
const MAX_PICTURE_BYTES = 30 * 1024 * 1024;
const MAX_TOTAL_BYTES = 400 * 1024 * 1024;
const VISIBLE_CAPTURE_GAP_MS = 550; // captureVisibleTab allows two calls a second

const busyTabs = new Set();

// ------------------------------------------------------------------ in the page
// These functions run inside the page (scripting.executeScript), one at a time.

// Readies the page for its picture and describes it: sticky elements stay in place, fixed ones
// in the lower half of the window (cookie notices, chat buttons) are not drawn, a page that
// scrolls inside one big element is unrolled, lazy pictures are loaded by one pass through the
// page. Everything is undone by movrelRestore().
async function preparePage(maxHeight) {
  const root = document.documentElement;
  const saved = { x: window.scrollX, y: window.scrollY, behavior: root.style.scrollBehavior };
  const changed = [];
  const set = (el, prop, value) => {
    changed.push([el, prop, el.style.getPropertyValue(prop), el.style.getPropertyPriority(prop)]);
    el.style.setProperty(prop, value, 'important');
  };
  window.movrelRestore = () => {
    for (const [el, prop, value, priority] of changed.reverse()) {
      if (value)
        el.style.setProperty(prop, value, priority);
      else
        el.style.removeProperty(prop);
    }
    changed.length = 0;
    window.scrollTo(saved.x, saved.y);
    root.style.scrollBehavior = saved.behavior;
  };
  const frame = () => new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  const sleep = ms => new Promise(r => setTimeout(r, ms));
  const height = () => Math.max(root.scrollHeight, document.body ? document.body.scrollHeight : 0);
  const loading = () => Array.from(document.images).some(i => !i.complete);

  root.style.scrollBehavior = 'auto';
  for (const img of document.querySelectorAll('img[loading="lazy"], iframe[loading="lazy"]'))
    img.loading = 'eager';
  for (const el of document.querySelectorAll('*')) {
    const style = getComputedStyle(el);
    if (style.position === 'sticky' || style.position === '-webkit-sticky')
      set(el, 'position', 'relative');
    else if (style.position === 'fixed' &&
             el.getBoundingClientRect().top >= window.innerHeight / 2)
      set(el, 'visibility', 'hidden');
  }
  if (height() <= window.innerHeight + 1) {
    let best = null, bestArea = 0;
    for (const el of document.querySelectorAll('body *')) {
      if (el.scrollHeight <= el.clientHeight + 1)
        continue;
      const oy = getComputedStyle(el).overflowY;
      if (oy !== 'auto' && oy !== 'scroll' && oy !== 'overlay')
        continue;
      const area = el.clientWidth * el.clientHeight;
      if (area > bestArea) { best = el; bestArea = area; }
    }
    if (best && bestArea >= window.innerWidth * window.innerHeight / 3) {
      for (let el = best; el; el = el.parentElement) {
        const p = getComputedStyle(el).position;
        if (p === 'fixed')
          set(el, 'position', 'absolute');
        if (p === 'fixed' || p === 'absolute')
          set(el, 'bottom', 'auto');
        set(el, 'overflow', 'visible');
        set(el, 'height', 'auto');
        set(el, 'max-height', 'none');
      }
    }
  }

  const step = Math.max(200, window.innerHeight);
  for (let y = step; y < height() && y < maxHeight; y += step) {
    window.scrollTo(0, y);
    await frame();
    if (loading())
      await sleep(20);
  }
  window.scrollTo(0, 0);
  await frame();
  for (const until = Date.now() + 10000; loading() && Date.now() < until;)
    await sleep(50);

  const seen = new Set();
  const pictures = [];
  const docs = [document];
  for (let i = 0; i < docs.length; ++i) {
    for (const f of docs[i].querySelectorAll('iframe, frame')) {
      try {
        if (f.contentDocument)
          docs.push(f.contentDocument);
      } catch (e) {
      }
    }
    for (const img of docs[i].images) {
      const src = img.currentSrc || img.src;
      if (!src || !img.complete || img.naturalWidth === 0 || seen.has(src))
        continue;
      seen.add(src);
      pictures.push(src);
    }
  }
  return {
    url: location.href,
    title: document.title || '',
    text: document.body ? document.body.innerText : '',
    width: root.clientWidth || window.innerWidth,
    height: height(),
    viewHeight: window.innerHeight,
    pictures: pictures
  };
}

function restorePage() {
  if (window.movrelRestore)
    window.movrelRestore();
  return true;
}

// Scrolls to y (for the visible-part captures); hides every fixed element once the first
// screen has been taken. Gives the scroll position reached.
async function scrollPage(y, hideFixed) {
  if (hideFixed && !window.movrelFixedHidden) {
    window.movrelFixedHidden = true;
    const hidden = [];
    for (const el of document.querySelectorAll('*')) {
      if (getComputedStyle(el).position === 'fixed' && el.style.visibility !== 'hidden') {
        hidden.push([el, el.style.getPropertyValue('visibility'),
                     el.style.getPropertyPriority('visibility')]);
        el.style.setProperty('visibility', 'hidden', 'important');
      }
    }
    const restore = window.movrelRestore;
    window.movrelRestore = () => {
      for (const [el, value, priority] of hidden) {
        if (value)
          el.style.setProperty('visibility', value, priority);
        else
          el.style.removeProperty('visibility');
      }
      window.movrelFixedHidden = false;
      if (restore)
        restore();
    };
  }
  window.scrollTo(0, y);
  await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));
  return window.scrollY;
}

// One picture as the page would load it: with its cookies and as its own request (the
// browser's cache answers when it still holds it). Base64, or null.
async function fetchPicture(url, maxBytes) {
  try {
    const pageFetch = typeof content !== 'undefined' && content.fetch ? content.fetch : fetch;
    const response = await pageFetch(url, { credentials: 'include', cache: 'force-cache' });
    if (!response.ok)
      return null;
    const blob = await response.blob();
    if (blob.size > maxBytes)
      return null;
    return await new Promise(resolve => {
      const reader = new FileReader();
      reader.onload = () => resolve(String(reader.result).split(',')[1] || '');
      reader.onerror = () => resolve(null);
      reader.readAsDataURL(blob);
    });
  } catch (e) {
    return null;
  }
}

// ------------------------------------------------------------------ in the extension

async function inPage(tabId, func, args = []) {
  const results = await api.scripting.executeScript({ target: { tabId }, func, args });
  return results && results[0] ? results[0].result : undefined;
}

function sleep(ms) {
  return new Promise(r => setTimeout(r, ms));
}

function base64Of(buffer) {
  const bytes = new Uint8Array(buffer);
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000)
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

// Whether a screenshot holds the rows asked for (at the page's width).
async function coversRows(base64, width, rows) {
  try {
    const blob = await (await fetch('data:image/jpeg;base64,' + base64)).blob();
    const bitmap = await createImageBitmap(blob);
    const covered = bitmap.height * width / bitmap.width;
    bitmap.close();
    return covered >= rows - 0.5;
  } catch (e) {
    return true; // the host judges the picture itself
  }
}

// The host, and a promise of its one answer.
function openHost() {
  const port = api.runtime.connectNative(HOST);
  const answer = new Promise((resolve, reject) => {
    port.onMessage.addListener(message => resolve(message));
    port.onDisconnect.addListener(p => {
      const error = (p && p.error) || api.runtime.lastError;
      reject(new Error('モヴレルの受け取りプログラム (movrel-host) に接続できませんでした。' +
                       'モヴレルが入っているか確かめてください。' +
                       (error && error.message ? '\n' + error.message : '')));
    });
  });
  // A refusal may come before the end: it is read when it comes, and only then.
  answer.catch(() => {});
  return { port, answer };
}

async function captureWithTab(tabId, page, post) {
  for (let top = 0; top < page.height; top += SLICE_ROWS) {
    const rows = Math.min(SLICE_ROWS, page.height - top);
    const url = await api.tabs.captureTab(tabId, {
      rect: { x: 0, y: top, width: page.width, height: rows },
      format: 'jpeg',
      quality: 92
    });
    post({ type: 'slice', top, data: url.split(',')[1] });
  }
}

// The page is photographed a window at a time, as the user's own scrolling would show it: a
// screenshot of a rectangle larger than the window (or of a window made taller for it) repeats
// the window's rows in headless Chromium. Without the two-a-second limit of captureVisibleTab a
// 20000-pixel page takes a second or two. False when the debugger cannot be attached (the
// page's developer tools are open).
async function captureWithDebugger(tabId, page, post) {
  const target = { tabId };
  try {
    await devtools.attach(target, '1.3');
  } catch (e) {
    return false;
  }
  try {
    // The window's last rows are sometimes not drawn yet when its picture is taken: each
    // picture but the page's last keeps clear of them.
    const step = Math.max(100, page.viewHeight - 32);
    for (let y = 0; y < page.height; y += step) {
      let top = 0, rows = 0, shot = null;
      // A screenshot taken while the scroll is still reaching the screen comes back short:
      // it is taken again once another frame is drawn.
      for (let attempt = 0; attempt < 4; ++attempt) {
        top = await inPage(tabId, scrollPage, [y, y > 0]);
        rows = top + page.viewHeight >= page.height ? page.height - top : step;
        shot = await devtools.sendCommand(target, 'Page.captureScreenshot', {
          format: 'jpeg',
          quality: 92,
          fromSurface: true,
          clip: { x: 0, y: top, width: page.width, height: rows, scale: 1 }
        });
        if (await coversRows(shot.data, page.width, rows))
          break;
      }
      post({ type: 'slice', top, data: shot.data });
      if (top + page.viewHeight >= page.height)
        break;
    }
  } finally {
    await devtools.detach(target).catch(() => {});
  }
  return true;
}

async function captureVisible(tab, page, post) {
  let last = 0;
  for (let y = 0; y < page.height; y += page.viewHeight) {
    const top = await inPage(tab.id, scrollPage, [y, y > 0]);
    const wait = last + VISIBLE_CAPTURE_GAP_MS - Date.now();
    if (wait > 0)
      await sleep(wait);
    last = Date.now();
    const url = await api.tabs.captureVisibleTab(tab.windowId, { format: 'jpeg', quality: 92 });
    post({ type: 'slice', top, data: url.split(',')[1] });
    if (top + page.viewHeight >= page.height)
      break;
  }
}

async function sendPictures(tabId, pictures, post) {
  let missing = 0;
  let total = 0;
  for (const src of pictures.slice(0, MAX_PICTURES)) {
    let data = await inPage(tabId, fetchPicture, [src, MAX_PICTURE_BYTES]);
    if (data == null && /^https?:/.test(src)) {
      // Another site that does not share its pictures with the page's scripts: the extension
      // asks for it itself, with the browser's cookies for that site.
      try {
        const response = await fetch(src, { credentials: 'include', cache: 'force-cache' });
        const buffer = response.ok ? await response.arrayBuffer() : null;
        if (buffer && buffer.byteLength <= MAX_PICTURE_BYTES)
          data = base64Of(buffer);
      } catch (e) {
      }
    }
    const size = data ? data.length * 3 / 4 : 0;
    if (!data || total + size > MAX_TOTAL_BYTES) {
      ++missing;
      continue;
    }
    total += size;
    post({ type: 'picture', url: src.startsWith('data:') ? 'data:' : src, data });
  }
  return missing + Math.max(0, pictures.length - MAX_PICTURES);
}

async function capture(tabId) {
  const tab = await api.tabs.get(tabId);
  if (!/^(https?|file):/.test(tab.url || ''))
    throw new Error('このページはモヴレルに送れません (http、https、file のページだけです)。');
  const page = await inPage(tabId, preparePage, [MAX_HEIGHT]);
  const host = openHost();
  const post = message => host.port.postMessage(message);
  try {
    post({ type: 'begin', url: page.url, title: page.title, text: page.text,
           width: page.width, height: page.height });
    const shown = { ...page, height: Math.min(page.height, MAX_HEIGHT) };
    if (api.tabs.captureTab)
      await captureWithTab(tabId, shown, post);
    else if (!(await captureWithDebugger(tabId, shown, post)))
      await captureVisible(tab, shown, post);
  } finally {
    await inPage(tabId, restorePage).catch(() => {});
  }
  const missing = await sendPictures(tabId, page.pictures, post);
  post({ type: 'end', missing });
  const answer = await host.answer;
  host.port.disconnect();
  return { ok: !!answer.ok, message: String(answer.message || '') };
}

function notify(outcome) {
  api.notifications.create({
    type: 'basic',
    iconUrl: api.runtime.getURL('icons/movrel-128.png'),
    title: outcome.ok ? 'モヴレル' : 'モヴレルに送れませんでした',
    message: outcome.message
  });
}

// The button, the menu item and the shortcut all end here. Gives the outcome shown.
async function sendTab(tabId) {
  if (busyTabs.has(tabId))
    return { ok: false, message: 'このページはいまモヴレルに送っているところです。' };
  busyTabs.add(tabId);
  let outcome;
  try {
    outcome = await capture(tabId);
  } catch (e) {
    outcome = { ok: false, message: (e && e.message) || String(e) };
  } finally {
    busyTabs.delete(tabId);
  }
  notify(outcome);
  return outcome;
}
globalThis.movrelSendTab = sendTab;

api.action.onClicked.addListener(tab => { sendTab(tab.id); });
api.contextMenus.onClicked.addListener((info, tab) => {
  if (info.menuItemId === MENU_ID && tab)
    sendTab(tab.id);
});
api.runtime.onInstalled.addListener(() => {
  api.contextMenus.create({ id: MENU_ID, title: 'モヴレルに送る', contexts: ['page'] });
});
