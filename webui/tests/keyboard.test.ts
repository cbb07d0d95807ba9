import { describe, expect, it } from "vitest";
import { isEditable, isIdle, isKeyForTheHost, takeKeyboardHold } from "../src/bridge/keyboard";

describe("what keeps the keyboard in the page", () => {
  const make = (html: string) => {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    return holder.firstElementChild;
  };

  it.each([
    ["<input>", true],
    ['<input type="text">', true],
    ['<input type="number">', true],
    ['<input type="search">', true],
    ['<input type="password">', true],
    ['<input type="range">', false],
    ['<input type="checkbox">', false],
    ["<textarea></textarea>", true],
    ["<select></select>", true],
    ["<button></button>", false],
    ["<div></div>", false],
  ])("%s: %s", (html, editable) => {
    expect(isEditable(make(html))).toBe(editable);
  });

  it("counts content-editable elements", () => {
    const el = document.createElement("div");
    el.contentEditable = "true";
    // jsdom does not derive isContentEditable from the attribute
    Object.defineProperty(el, "isContentEditable", { value: true });
    expect(isEditable(el)).toBe(true);
    expect(isEditable(null)).toBe(false);
  });
});

describe("which keys go on to the host", () => {
  const focusable = (html: string) => {
    const holder = document.createElement("div");
    holder.innerHTML = html;
    document.body.append(holder);
    return holder.firstElementChild as HTMLElement;
  };
  const key = (k: string, init: KeyboardEventInit = {}, prevented = false) => {
    const e = new KeyboardEvent("keydown", { key: k, cancelable: true, ...init });
    if (prevented) e.preventDefault();
    return e;
  };

  // [key, modifiers, what has the focus, used already, goes to the host]
  it.each([
    ["a", {}, "<button></button>", false, true],
    ["s", { ctrlKey: true }, '<div role="slider" tabindex="0"></div>', false, true],
    ["F5", {}, "", false, true],
    ["ArrowLeft", {}, "<button></button>", false, true],
    ["ArrowLeft", {}, '<div role="slider" tabindex="0"></div>', true, false],
    ["Tab", {}, "<button></button>", false, false],
    ["Tab", { shiftKey: true }, "<button></button>", false, false],
    ["Escape", {}, "<button></button>", false, false],
    ["Enter", {}, "<button></button>", false, false],
    ["Enter", {}, '<div role="option" tabindex="-1"></div>', false, false],
    ["Enter", {}, "", false, true],
    ["a", {}, "<input>", false, false],
    ["Shift", { shiftKey: true }, "<button></button>", false, false],
    ["Control", { ctrlKey: true }, "", false, false],
  ])("%s %j with %s focused (used: %s): %s", (k, init, html, used, forHost) => {
    const focused = html === "" ? document.body : focusable(html);
    expect(isKeyForTheHost(key(k, init, used), focused)).toBe(forHost);
  });
});

describe("when the page hands the keyboard back", () => {
  it("keeps it while a control has the focus, and lets it go with the focus", () => {
    const button = document.createElement("button");
    document.body.append(button);
    button.focus();
    expect(isIdle()).toBe(false);
    button.blur();
    expect(isIdle()).toBe(true);
  });

  it("keeps it while a hold is taken", () => {
    const release = takeKeyboardHold();
    expect(isIdle()).toBe(false);
    release();
    expect(isIdle()).toBe(true);
  });
});
