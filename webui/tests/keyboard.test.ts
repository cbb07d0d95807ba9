import { describe, expect, it } from "vitest";
import { isEditable } from "../src/bridge/keyboard";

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
