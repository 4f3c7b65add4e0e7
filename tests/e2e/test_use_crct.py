"""Taking a found CRC over from the results window: "Use as CRC<T>" stores it
for the next run, "Copy model" copies it in the catalogue's notation. End to
end through the module, on the real settings key, reset before and after
each case.

Expected values are the catalogue's published parameters, check value and
residue of CRC-16/IBM-SDLC (tests/data/crc-check-values.tsv)."""
import unittest

import crc_catalogue
import sumhost

setUpModule = sumhost.own_display
tearDownModule = sumhost.release_display

SDLC = "CRC-16/IBM-SDLC (0x1021)"
SDLC_CHECK = 0x906E
SDLC_MODEL = ('width=16 poly=0x1021 init=0xffff refin=true refout=true xorout=0xffff check=0x906e '
              'residue=0xf0b8 name="CRC-16/IBM-SDLC"')


def steps(run):
    """[(step, {"lines": the window's lines from its first answer line on, each
    with its wrapped rows joined, "clipboard": lines, "menu": results-menu lines})]."""
    out = []
    for line in run.lines:
        if line.startswith("results-step: "):
            out.append((line[len("results-step: "):], {"lines": [], "clipboard": [], "menu": []}))
        elif out and line.startswith("results-line: "):
            out[-1][1]["lines"].append(line[len("results-line: "):])
        elif out and line.startswith("clipboard: "):
            out[-1][1]["clipboard"].append(line[len("clipboard: "):])
        elif out and line.startswith("results-menu: "):
            out[-1][1]["menu"].append(line[len("results-menu: "):])
    for _, seen in out:
        lines = [l.strip() for l in sumhost.joined_rows(seen["lines"])]
        first = next((i for i, l in enumerate(lines) if l.startswith(("MATCH:", "FOUND:", "COPY:"))), len(lines))
        seen["lines"] = lines[first:]
    return out


class UseFoundCrc(sumhost.FreshSettings):
    def host(self, *args):
        r = sumhost.run(self.file, *args)
        self.assertEqual(r.code, 0, r.stdout + r.stderr)
        self.assertEqual(r.results, [0], r.stdout)
        self.assertEqual(r.errors, [], r.stdout)
        for line in r.lines:
            self.assertFalse(line.startswith(("host-timeout", "results-note")), r.stdout)
        return r

    def identify_then(self, *script, args=()):
        r = self.host("--auto", "ok", *args, "--clipboard-after-run", "0x906E", "--results-script",
                      ",".join(("ctrl-i",) + script))
        done = steps(r)
        self.assertEqual([s for s, _ in done], ["ctrl-i"] + list(script), r.stdout)
        self.assertTrue(done[0][1]["lines"] and SDLC in done[0][1]["lines"][0], r.stdout)
        return done, r

    def test_use_as_crct_is_what_the_next_run_computes(self):
        done, _ = self.identify_then("menu-use-crct")
        self.assertEqual(done[1][1]["lines"][-1], "CRC<T>: set for the next run to %s" % SDLC)
        # Only what differs from the defaults; CRC<T> is ticked by default.
        self.assertEqual(sumhost.stored(), {"CmWidth": ("REG_DWORD", "0x10"), "CmPoly": ("REG_SZ", "0x1021"),
                                            "CmInit": ("REG_SZ", "0xffff"), "CmXorOut": ("REG_SZ", "0xffff")})

        r = self.host("--auto", "ok", "--dump-dialog")
        sdlc = crc_catalogue.row("CRC-16/IBM-SDLC")
        box = {True: "checked", False: "unchecked"}
        dialog = sumhost.dialog_values(r)
        self.assertEqual(dialog[1024], "checked")
        self.assertEqual([dialog[i] for i in (sumhost.WIDTH, sumhost.POLY, sumhost.INIT, sumhost.REFIN,
                                              sumhost.REFOUT, sumhost.XOROUT)],
                         [str(sdlc.width), sdlc.poly, sdlc.init, box[sdlc.refin], box[sdlc.refout], sdlc.xorout])
        self.assertEqual(r.result_values()["CRC<T>"], sumhost.crc_text(16, sdlc.check))
        self.assertEqual(sdlc.check, SDLC_CHECK)

    def test_use_as_crct_ticks_crct_and_never_stores_the_toggled_case(self):
        sumhost.set_value("Algorithms", "REG_DWORD", 4)  # MD5 alone
        sumhost.set_value("Uppercase", "REG_DWORD", 1)
        done, _ = self.identify_then("ctrl-u", "menu-use-crct")
        self.assertEqual(done[2][1]["lines"][-1], "CRC<T>: set for the next run to %s" % SDLC)
        stored = sumhost.stored()
        self.assertEqual(stored["Algorithms"], ("REG_DWORD", "0x104"))
        self.assertEqual(stored["Uppercase"], ("REG_DWORD", "0x1"))
        # The clipboard emptied: the value left there equals the new CRC<T>
        # result, which the window would say as it opens.
        r = self.host("--auto", "ok", "--clipboard", "")
        self.assertEqual(list(r.result_values()), ["MD5", "CRC<T>"], r.stdout)
        self.assertEqual(r.result_values()["CRC<T>"], sumhost.crc_text(16, SDLC_CHECK).upper())

    def test_on_a_read_only_key_the_window_says_the_choice_is_not_saved(self):
        done, _ = self.identify_then("menu-use-crct", args=("--read-only-settings",))
        self.assertEqual(done[1][1]["lines"][-1],
                         "CRC<T>: could not be set to %s: the settings key is read-only" % SDLC)
        self.assertEqual(sumhost.stored(), {})

    def test_copy_model_gives_the_catalogue_notation_and_says_what_it_copied(self):
        done, _ = self.identify_then("menu-copy-model")
        self.assertEqual(done[1][1]["clipboard"], [SDLC_MODEL])
        self.assertEqual(done[1][1]["lines"][-1], "COPY: the clipboard holds the model of %s: %s" % (SDLC, SDLC_MODEL))
        self.assertEqual(sumhost.stored(), {})

    def test_without_an_answer_naming_a_crc_both_entries_are_disabled(self):
        for clipboard in ("0x0001", "not a value", None):
            with self.subTest(clipboard=clipboard):
                before = ["--clipboard-after-run", clipboard] if clipboard else []
                script = ["ctrl-i"] if clipboard else []
                r = self.host("--auto", "ok", *before, "--results-script",
                              ",".join(script + ["menu-use-crct", "menu-copy-model"]))
                done = dict(steps(r))
                self.assertIn("disabled Use as CRC<T>", done["menu-use-crct"]["menu"], r.stdout)
                self.assertIn("disabled Copy model", done["menu-copy-model"]["menu"], r.stdout)
                self.assertEqual(done["menu-copy-model"]["clipboard"], [], r.stdout)
                self.assertEqual(sumhost.stored(), {})


if __name__ == "__main__":
    unittest.main(verbosity=2)
