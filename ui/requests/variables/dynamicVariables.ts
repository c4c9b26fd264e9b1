// Values generated afresh for `{{$name}}` references; never stored.

export const FAKE_FIRST_NAMES: readonly string[] = ["Alex", "Jordan", "Taylor", "Morgan", "Casey", "Riley", "Avery", "Quinn"];
export const FAKE_LAST_NAMES: readonly string[] = ["Smith", "Johnson", "Williams", "Brown", "Jones", "Garcia", "Miller", "Davis"];
export const FAKE_COMPANIES: readonly string[] = ["Acme Corp", "Globex", "Initech", "Umbrella", "Stark Industries", "Wayne Enterprises"];
export const FAKE_CITIES: readonly string[] = ["New York", "London", "Tokyo", "Berlin", "Sydney", "Toronto", "Paris", "Mumbai"];
export const FAKE_COUNTRIES: readonly string[] = [
  "United States",
  "United Kingdom",
  "Japan",
  "Germany",
  "Australia",
  "Canada",
  "France",
  "India",
];
export const FAKE_COLORS: readonly string[] = ["red", "blue", "green", "purple", "orange", "teal", "indigo", "crimson"];
export const LOREM_WORDS: readonly string[] = ["lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"];

// Reserved example domains (RFC 2606), so a generated address never reaches a real mailbox.
export const FAKE_MAIL_DOMAINS: readonly string[] = ["example.com", "example.org", "example.net", "mail.example"];
const IMAGE_SERVICE = "https://picsum.photos";
const AVATAR_SERVICE = "https://i.pravatar.cc";

const PASSWORD_ALPHABET = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*";

const randomWords = new Uint32Array(2);

/** A uniform number in [0, 1) with the full 53 bits of a double, from the platform's cryptographic source. */
export function randomUnit(): number {
  globalThis.crypto.getRandomValues(randomWords);
  const high = randomWords[0] >>> 5; // 27 bits
  const low = randomWords[1] >>> 6; // 26 bits
  return (high * 67108864 + low) / 9007199254740992;
}

export function randomIntBetween(min = 0, max = 1000): number {
  return Math.floor(randomUnit() * (max - min + 1)) + min;
}

export function randomFloatBetween(min = 0, max = 1): number {
  return randomUnit() * (max - min) + min;
}

export function pickRandom<T>(items: ArrayLike<T>): T {
  return items[Math.floor(randomUnit() * items.length)];
}

export function randomUuid(): string {
  return globalThis.crypto.randomUUID();
}

export function randomGuid(): string {
  return randomUuid().replace(/-/g, "").toUpperCase();
}

export function randomEmail(): string {
  return `user${randomIntBetween(100, 9999)}@${pickRandom(FAKE_MAIL_DOMAINS)}`;
}

export function randomPhone(): string {
  return `+1-${randomIntBetween(200, 999)}-${randomIntBetween(200, 999)}-${randomIntBetween(1000, 9999)}`;
}

export function randomPassword(length = 12): string {
  let password = "";
  for (let index = 0; index < length; index += 1) password += pickRandom(PASSWORD_ALPHABET);
  return password;
}

export function randomSentence(): string {
  const count = randomIntBetween(5, 12);
  const words: string[] = [];
  for (let index = 0; index < count; index += 1) words.push(pickRandom(LOREM_WORDS));
  const text = words.join(" ");
  return `${text.charAt(0).toUpperCase()}${text.slice(1)}.`;
}

export function randomParagraph(): string {
  const count = randomIntBetween(2, 4);
  const sentences: string[] = [];
  for (let index = 0; index < count; index += 1) sentences.push(randomSentence());
  return sentences.join(" ");
}

/** Every dynamic variable, in the order the completion lists them. */
export const DYNAMIC_VARIABLES: Readonly<Record<string, () => string>> = Object.freeze({
  $uuid: randomUuid,
  $guid: randomGuid,
  $timestamp: () => String(Date.now()),
  $isoTimestamp: () => new Date().toISOString(),
  $randomInt: () => String(randomIntBetween()),
  // String() of a double is its shortest round-tripping decimal text.
  $randomFloat: () => String(randomFloatBetween()),
  $randomBoolean: () => (randomUnit() < 0.5 ? "true" : "false"),
  $randomFirstName: () => pickRandom(FAKE_FIRST_NAMES),
  $randomLastName: () => pickRandom(FAKE_LAST_NAMES),
  $randomFullName: () => `${pickRandom(FAKE_FIRST_NAMES)} ${pickRandom(FAKE_LAST_NAMES)}`,
  $randomEmail: randomEmail,
  $randomPhone: randomPhone,
  $randomCompany: () => pickRandom(FAKE_COMPANIES),
  $randomCity: () => pickRandom(FAKE_CITIES),
  $randomCountry: () => pickRandom(FAKE_COUNTRIES),
  $randomColor: () => pickRandom(FAKE_COLORS),
  $randomPassword: () => randomPassword(),
  $randomLorem: () => pickRandom(LOREM_WORDS),
  $randomSentence: randomSentence,
  $randomParagraph: randomParagraph,
  $randomImage: () => `${IMAGE_SERVICE}/seed/${randomIntBetween(1, 9999)}/400/300`,
  $randomAvatar: () => `${AVATAR_SERVICE}/150?u=${randomUuid()}`,
});

const DYNAMIC_NAMES: readonly string[] = Object.freeze(Object.keys(DYNAMIC_VARIABLES));

export function listDynamicVariableNames(): string[] {
  return [...DYNAMIC_NAMES];
}

/** A fresh value for a dynamic variable's name, written with or without its `$`; undefined for any other name. */
export function generateDynamicValue(name: string): string | undefined {
  const key = name.startsWith("$") ? name : `$${name}`;
  if (!Object.hasOwn(DYNAMIC_VARIABLES, key)) return undefined;
  return DYNAMIC_VARIABLES[key]();
}

const SCRIPT_DYNAMIC_REFERENCE = /\{\{\s*(\$[a-zA-Z]\w*)\s*\}\}/g;

/** Replaces the dynamic references of a script text before it runs; every other reference reaches the script as written. */
export function resolveDynamicVariables(script: string): string {
  if (!script.includes("{{")) return script;
  return script.replace(SCRIPT_DYNAMIC_REFERENCE, (reference: string, name: string) => generateDynamicValue(name) ?? reference);
}
