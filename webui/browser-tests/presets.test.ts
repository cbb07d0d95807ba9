import { describe, expect, it } from "vitest";
import { openPage, pageSettled, screenshotPath, useBrowserSession, waitForSent, withPage } from "./harness";

const session = useBrowserSession();

const userPresets = {
  presets: [
    { path: "My Hall", name: "My Hall", folder: "", usable: true, notes: "" },
    { path: "Pads/Warm", name: "Warm", folder: "Pads", usable: true, notes: "" },
    { path: "Pads/Old", name: "Old", folder: "Pads", usable: true, notes: "saved by a newer version of VELMORA (format 2); loaded what this version knows" },
  ],
  folders: ["Pads", "Empty"],
  location: "/home/user/.local/share/VELMORA/Presets",
  canShowFolder: true,
};

const presetStatus = {
  kind: "factory",
  index: 1,
  path: "",
  name: "Big Cinema",
  modified: true,
  missing: false,
  problem: "",
  slot: "A",
  canUndo: true,
  canRedo: false,
  presetsSetMixAndGains: false,
};

describe("user presets in the header and the browser", () => {
  it("marks a changed preset, lists the User folder and saves through the dialog (screenshots)", async () => {
    const standIn = { initialisation: { presetIndex: 1, userPresets, presetStatus } };
    await withPage(openPage(session.browser, session.url, { standIn }), async (p) => {
      await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight"), "start-up");
      const name = p.page.locator(".preset-name");
      await expect.poll(() => name.textContent()).toBe("Big Cinema *");
      await p.page.screenshot({ path: screenshotPath("preset-changed-mark.png") });

      await name.click();
      await waitForSent(p, (s) => s.some((m) => m.eventId === "listUserPresets"), "the folder read again");
      await p.page.locator("[data-folder='User/Pads']").click();
      await expect.poll(() => p.page.locator(".preset-row-preset").allTextContents()).toEqual(["Warm", "Old!"]);
      await p.page.screenshot({ path: screenshotPath("preset-browser-user.png") });

      await p.page.getByRole("button", { name: "Save As…" }).click();
      const dialog = p.page.getByRole("dialog", { name: "Save preset as" });
      await dialog.getByLabel("Name").fill("Big Cinema Dark");
      // The folders there are, the empty one too, beside the typed one.
      const typed = dialog.getByLabel("Folder", { exact: true });
      const choice = dialog.getByLabel("Existing folders");
      expect(await choice.locator("option").allTextContents()).toEqual(["User (top)", "Pads", "Empty"]);
      await choice.selectOption("Empty");
      await expect.poll(() => typed.inputValue()).toBe("Empty");
      await typed.fill("Pads");
      await expect.poll(() => choice.inputValue()).toBe("Pads");
      await p.page.screenshot({ path: screenshotPath("preset-save-dialog.png") });
      await dialog.getByRole("button", { name: "Save" }).click();
      const sent = await waitForSent(p, (s) => s.some((m) => m.eventId === "saveUserPreset"), "the save");
      expect(sent.find((m) => m.eventId === "saveUserPreset")?.payload).toEqual({
        name: "Big Cinema Dark",
        folder: "Pads",
        overwrite: false,
      });

      await p.page.keyboard.press("Control+z");
      await waitForSent(p, (s) => s.some((m) => m.eventId === "undo"), "undo from the keyboard");
      await pageSettled(p);
      expect(p.errors).toEqual([]);
    });
  });

  it("renames, deletes once the user agrees, switches and copies A/B, and undoes and redoes by key", async () => {
    const loaded = { ...presetStatus, kind: "user", index: -1, path: "Pads/Warm", name: "Warm", modified: false };
    const standIn = { initialisation: { presetIndex: 1, userPresets, presetStatus: loaded } };
    await withPage(openPage(session.browser, session.url, { standIn }), async (p) => {
      await waitForSent(p, (s) => s.some((m) => m.eventId === "setEditorDesignHeight"), "start-up");
      const name = p.page.locator(".preset-name");
      await expect.poll(() => name.textContent()).toBe("Warm");
      const sentOf = async (id: string) => (await p.sent()).filter((m) => m.eventId === id).map((m) => m.payload);

      await name.click();
      await p.page.getByRole("button", { name: "Rename…" }).click();
      const rename = p.page.getByRole("dialog", { name: "Rename preset" });
      await rename.getByLabel("Name").fill("Warmer");
      await rename.getByLabel("Name").press("Enter");
      await waitForSent(p, (s) => s.some((m) => m.eventId === "renameUserPreset"), "the rename");
      expect(await sentOf("renameUserPreset")).toEqual([{ path: "Pads/Warm", name: "Warmer" }]);

      await name.click();
      await p.page.getByRole("button", { name: "Delete…" }).click();
      const remove = p.page.getByRole("dialog", { name: "Delete preset" });
      await remove.getByRole("button", { name: "Cancel" }).click();
      await expect.poll(() => remove.count()).toBe(0);
      await pageSettled(p);
      expect(await sentOf("deleteUserPreset")).toEqual([]);
      await name.click();
      await p.page.getByRole("button", { name: "Delete…" }).click();
      await remove.getByRole("button", { name: "Delete" }).click();
      await waitForSent(p, (s) => s.some((m) => m.eventId === "deleteUserPreset"), "the delete");
      expect(await sentOf("deleteUserPreset")).toEqual([{ path: "Pads/Warm" }]);

      await p.page.getByRole("button", { name: /Compare: A in use/ }).click();
      await waitForSent(p, (s) => s.some((m) => m.eventId === "switchComparison"), "the A/B switch");
      await p.page.getByRole("button", { name: "Copy A to B" }).click();
      await waitForSent(p, (s) => s.some((m) => m.eventId === "copyComparison"), "the copy");

      await p.page.locator("body").click({ position: { x: 5, y: 5 } });
      await p.page.keyboard.press("Control+z");
      await p.page.keyboard.press("Control+Shift+Z");
      await waitForSent(p, (s) => s.some((m) => m.eventId === "redo"), "redo from the keyboard");
      expect((await p.sent()).map((m) => m.eventId).filter((id) => id === "undo" || id === "redo")).toEqual(["undo", "redo"]);
      expect(p.errors).toEqual([]);
    });
  });
});
