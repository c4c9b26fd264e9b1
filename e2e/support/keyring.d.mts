export interface Keyring {
  /** HOME, the XDG folders and DBUS_SESSION_BUS_ADDRESS of the private bus. */
  env: NodeJS.ProcessEnv;
  stop(): Promise<void>;
}

/** A private session bus with gnome-keyring-daemon on it, its files under `home`. */
export function startKeyring(home: string): Promise<Keyring>;
