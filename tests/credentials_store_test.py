#!/usr/bin/env python3
"""The credentials commands against a real Secret Service.

Run under dbus-run-session with fixtures/credentials_session_bus.conf (a bus
that activates nothing): starts gnome-keyring-daemon on that private
session bus with HOME and the XDG folders in a temporary folder, then drives
the commands through the probe executable (tests/fixtures/credentials_probe.cpp).
Usage: dbus-run-session --config-file=fixtures/credentials_session_bus.conf -- credentials_store_test.py PROBE
"""

import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

PROBE = None
ENTRY = "korvane.git.httpsAuth"
SCHEMA = "com.korvane.app.GitCredentials"
# Distinctive, so a search of the disk cannot mistake anything else for it.
TOKEN = "ghp_KorvaneProbeToken_c4f1e9a27b"
OTHER_TOKEN = "ghp_KorvaneProbeToken_second_5d0b"
# gnome-keyring asks through a graphical prompt for an empty password and
# would keep a keyring with no password unencrypted; the login keyring needs
# a real one to be created unattended and encrypted.
KEYRING_PASSWORD = "korvane-probe-keyring-password"


class Keyring:
    """gnome-keyring-daemon with its secrets component, on the current session bus."""

    def __init__(self):
        self.root = tempfile.TemporaryDirectory(prefix="korvane-credentials-")
        home = os.path.join(self.root.name, "home")
        runtime = os.path.join(self.root.name, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        self.env = dict(os.environ)
        self.env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_STATE_HOME": os.path.join(home, ".local", "state"),
            "XDG_RUNTIME_DIR": runtime,
            "TMPDIR": self.root.name,
        })
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        # --foreground keeps it our child, so it is stopped by its own pid.
        self.daemon = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env=self.env, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.daemon.stdin.write(KEYRING_PASSWORD.encode())
        self.daemon.stdin.close()
        self._wait_for_default_collection()

    def _wait_for_default_collection(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.daemon.poll() is not None:
                raise RuntimeError("gnome-keyring-daemon ended: " + self.daemon.stderr.read().decode(errors="replace"))
            answer = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.secrets",
                 "/org/freedesktop/secrets", "org.freedesktop.Secret.Service.ReadAlias", "string:default"],
                env=self.env, capture_output=True, text=True)
            if "/collection/" in answer.stdout:
                return
            time.sleep(0.05)
        raise RuntimeError("the keyring's default collection never appeared")

    def stop(self):
        self.daemon.terminate()
        try:
            self.daemon.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.daemon.kill()
            self.daemon.wait()
        self.daemon.stderr.close()
        self.root.cleanup()

    def search(self):
        """The store's items under the entry's key, as secret-tool lists them."""
        answer = subprocess.run(["secret-tool", "search", "--all", "key", ENTRY],
                                env=self.env, capture_output=True, text=True, check=True)
        return answer.stdout + answer.stderr

    def files_holding(self, text):
        answer = subprocess.run(["grep", "-r", "-l", "-F", "-a", text, self.root.name],
                                capture_output=True, text=True)
        return answer.stdout.split()


def probe(keyring_env, command, arguments=None, env=None):
    """One command call; answers (the reply record, standard error)."""
    done = subprocess.run([PROBE, command], input=json.dumps(arguments or {}), env=env or keyring_env,
                          capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        raise AssertionError("probe %s ended with %d: %s" % (command, done.returncode, done.stderr))
    return json.loads(done.stdout), done.stderr


class CredentialStore(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.keyring = Keyring()

    @classmethod
    def tearDownClass(cls):
        cls.keyring.stop()

    def call(self, command, arguments=None, env=None):
        return probe(self.keyring.env, command, arguments, env)

    def setUp(self):
        reply, _ = self.call("delete")
        self.assertEqual(reply, {"ok": True, "value": None})

    def test_saved_credentials_are_read_back_and_a_second_save_replaces_the_one_entry(self):
        self.assertEqual(self.call("get")[0], {"ok": True, "value": None})

        reply, errors = self.call("set", {"username": "octocat", "password": TOKEN})
        self.assertEqual(reply, {"ok": True, "value": None})
        self.assertNotIn(TOKEN, errors)
        self.assertEqual(self.call("get")[0], {"ok": True, "value": {"username": "octocat", "password": TOKEN}})

        listed = self.keyring.search()
        self.assertEqual(listed.count("attribute.key = " + ENTRY), 1, listed)
        self.assertIn("schema = " + SCHEMA, listed)

        self.call("set", {"username": "git", "password": OTHER_TOKEN})
        self.assertEqual(self.call("get")[0], {"ok": True, "value": {"username": "git", "password": OTHER_TOKEN}})
        listed = self.keyring.search()
        self.assertEqual(listed.count("attribute.key = " + ENTRY), 1, listed)
        self.assertNotIn(TOKEN, listed)

    def test_the_origin_saved_with_the_credentials_is_read_back_with_them(self):
        reply, _ = self.call("set", {"username": "octocat", "password": TOKEN, "origin": "https://git.example:8443"})
        self.assertEqual(reply, {"ok": True, "value": None})
        self.assertEqual(self.call("get")[0], {"ok": True, "value": {"username": "octocat", "password": TOKEN, "origin": "https://git.example:8443"}})
        self.assertEqual(self.call("set", {"username": "u", "password": "x", "origin": 7})[0],
                         {"ok": False, "error": "invalid args `origin` for command `set`: invalid type: integer `7`, expected a string"})

    def test_the_secret_is_written_to_no_file_in_the_clear(self):
        self.call("set", {"username": "octocat", "password": TOKEN})
        self.assertIn(TOKEN, self.keyring.search())
        # The keyring file exists and is encrypted; nothing else holds the token.
        keyrings = os.path.join(self.keyring.env["XDG_DATA_HOME"], "keyrings")
        self.assertTrue(any(name.endswith(".keyring") for name in os.listdir(keyrings)), os.listdir(keyrings))
        self.assertEqual(self.keyring.files_holding(TOKEN), [])
        self.assertEqual(self.keyring.files_holding(KEYRING_PASSWORD), [])

    def test_a_delete_leaves_no_entry_and_deleting_nothing_succeeds(self):
        self.call("set", {"username": "octocat", "password": TOKEN})
        self.assertEqual(self.call("delete")[0], {"ok": True, "value": None})
        self.assertEqual(self.call("get")[0], {"ok": True, "value": None})
        self.assertNotIn(ENTRY, self.keyring.search())
        self.assertEqual(self.call("delete")[0], {"ok": True, "value": None})

    def test_an_entry_with_an_empty_password_reads_as_no_credentials(self):
        self.assertEqual(self.call("set", {"username": "octocat", "password": ""})[0], {"ok": True, "value": None})
        self.assertEqual(self.call("get")[0], {"ok": True, "value": None})

    def test_an_entry_in_a_foreign_form_reads_as_none_and_the_log_line_holds_no_secret(self):
        subprocess.run(["secret-tool", "store", "--label=hand made", "xdg:schema", SCHEMA, "key", ENTRY],
                       input=TOKEN, env=self.keyring.env, text=True, check=True)
        reply, errors = self.call("get")
        self.assertEqual(reply, {"ok": True, "value": None})
        self.assertIn("[korvane-credentials]", errors)
        self.assertNotIn(TOKEN, errors)

    def test_bad_arguments_are_refused_and_touch_nothing(self):
        self.call("set", {"username": "octocat", "password": TOKEN})
        cases = [
            ({}, "invalid args `username` for command `set`: command set missing required key username"),
            ({"username": "octocat"}, "invalid args `password` for command `set`: command set missing required key password"),
            ({"username": 5, "password": "x"}, "invalid args `username` for command `set`: invalid type: integer `5`, expected a string"),
            ({"username": "u", "password": ["x"]}, "invalid args `password` for command `set`: invalid type: sequence, expected a string"),
        ]
        for arguments, expected in cases:
            with self.subTest(arguments=arguments):
                self.assertEqual(self.call("set", arguments)[0], {"ok": False, "error": expected})
        self.assertEqual(self.call("get")[0], {"ok": True, "value": {"username": "octocat", "password": TOKEN}})

    def test_without_a_secret_service_reads_find_none_and_writes_fail_with_the_reason(self):
        env = dict(self.keyring.env)
        env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(self.keyring.root.name, "no-bus")
        reply, errors = self.call("get", env=env)
        self.assertEqual(reply, {"ok": True, "value": None})
        self.assertIn("[korvane-credentials]", errors)
        for command, arguments in (("set", {"username": "octocat", "password": TOKEN}), ("delete", {})):
            with self.subTest(command=command):
                reply, errors = self.call(command, arguments, env=env)
                self.assertFalse(reply["ok"])
                self.assertTrue(reply["error"].startswith("credential store: "), reply["error"])
                self.assertNotIn(TOKEN, reply["error"] + errors)


if __name__ == "__main__":
    PROBE = sys.argv.pop(1)
    unittest.main(verbosity=2)
