// Placeholder and argument scans written by hand: the patterns they replace
// backtrack quadratically on text such as "<<<<" or "{{{{" without an end.

export interface Placeholder {
  start: number;
  end: number;
  name: string;
  converter?: string;
}

/** Each <name> or <converter:name> in order, as /<(?:([^:>]+):)?([^>]+)>/g finds them. */
export function anglePlaceholders(text: string): Placeholder[] {
  const found: Placeholder[] = [];
  let index = text.indexOf("<");
  while (index !== -1) {
    const close = text.indexOf(">", index + 1);
    if (close === -1) break;
    const content = text.slice(index + 1, close);
    if (content === "") {
      index = text.indexOf("<", index + 1);
      continue;
    }
    const colon = content.indexOf(":");
    if (colon > 0 && colon < content.length - 1) found.push({ start: index, end: close + 1, name: content.slice(colon + 1), converter: content.slice(0, colon) });
    else found.push({ start: index, end: close + 1, name: content });
    index = text.indexOf("<", close + 1);
  }
  return found;
}

/** Each {name} or {name:converter} in order, as /\{([^}:]+)(?::([^}]+))?\}/g finds them. */
export function bracePlaceholders(text: string): Placeholder[] {
  const found: Placeholder[] = [];
  let index = text.indexOf("{");
  while (index !== -1) {
    const close = text.indexOf("}", index + 1);
    if (close === -1) break;
    const content = text.slice(index + 1, close);
    const colon = content.indexOf(":");
    const name = colon === -1 ? content : content.slice(0, colon);
    const converter = colon === -1 ? undefined : content.slice(colon + 1);
    if (name !== "" && converter !== "") {
      found.push({ start: index, end: close + 1, name, converter });
      index = text.indexOf("{", close + 1);
    } else {
      index = text.indexOf("{", index + 1);
    }
  }
  return found;
}

/** Each (?P<name>…) group of a regular expression's text, its inner groups and escapes included. */
export function namedGroups(text: string): Placeholder[] {
  const found: Placeholder[] = [];
  let index = text.indexOf("(?P<");
  while (index !== -1) {
    const close = text.indexOf(">", index + 4);
    const name = close === -1 ? "" : text.slice(index + 4, close);
    if (close === -1) break;
    let depth = 1;
    let position = close + 1;
    for (; position < text.length && depth > 0; position++) {
      const char = text[position];
      if (char === "\\") position++;
      else if (char === "(") depth++;
      else if (char === ")") depth--;
    }
    if (depth === 0 && /^\w+$/.test(name)) {
      found.push({ start: index, end: position, name });
      index = text.indexOf("(?P<", position);
    } else {
      index = text.indexOf("(?P<", index + 1);
    }
  }
  return found;
}

export function replacePlaceholders(text: string, placeholders: Placeholder[], make: (placeholder: Placeholder) => string): string {
  let out = "";
  let last = 0;
  for (const placeholder of placeholders) {
    out += text.slice(last, placeholder.start) + make(placeholder);
    last = placeholder.end;
  }
  return out + text.slice(last);
}

const isSpace = (char: string | undefined) => char !== undefined && /\s/.test(char);

/**
 * The rule and methods list of a `.route(` call written as a quoted rule
 * optionally followed by `methods=[…]`, read from just after ".route"; as
 * /\s*\(\s*["']([^"']+)["'](?:\s*,\s*methods\s*=\s*\[([^\]]+)\])?\s*\)/ reads it.
 */
export function readRouteArguments(text: string, from: number): { rule: string; methods?: string; end: number } | undefined {
  let at = from;
  const skip = () => {
    while (isSpace(text[at])) at++;
  };
  skip();
  if (text[at] !== "(") return undefined;
  at++;
  skip();
  if (text[at] !== '"' && text[at] !== "'") return undefined;
  const ruleStart = ++at;
  while (at < text.length && text[at] !== '"' && text[at] !== "'") at++;
  if (at >= text.length || at === ruleStart) return undefined;
  const rule = text.slice(ruleStart, at);
  at++;
  const afterRule = at;
  const closes = () => {
    skip();
    return text[at] === ")";
  };
  skip();
  if (text[at] === ",") {
    at++;
    skip();
    if (text.startsWith("methods", at)) {
      at += "methods".length;
      skip();
      if (text[at] === "=") {
        at++;
        skip();
        if (text[at] === "[") {
          const listStart = at + 1;
          const listEnd = text.indexOf("]", listStart);
          if (listEnd > listStart) {
            at = listEnd + 1;
            if (closes()) return { rule, methods: text.slice(listStart, listEnd), end: at + 1 };
          }
        }
      }
    }
  }
  at = afterRule;
  return closes() ? { rule, end: at + 1 } : undefined;
}

/**
 * A Django regular-expression route as a path: anchors dropped, named groups
 * as {name}, other groups as {arg1}, {arg2}…, escapes and optional slashes
 * written plainly.
 */
export function djangoRegexToPath(regex: string): string {
  let text = regex.replace(/^\^/, "").replace(/\$$/, "").replace(/\\Z$/, "").replace(/^\\A/, "");
  text = replacePlaceholders(text, namedGroups(text), ({ name }) => `{${name}}`);
  let out = "";
  let unnamed = 0;
  for (let at = 0; at < text.length; at++) {
    const char = text[at];
    if (char === "\\") {
      out += text[at + 1] ?? "";
      at++;
    } else if (char === "(") {
      // An unnamed group stands for one argument; a non-capturing one is written out.
      let depth = 1;
      let end = at + 1;
      for (; end < text.length && depth > 0; end++) {
        if (text[end] === "\\") end++;
        else if (text[end] === "(") depth++;
        else if (text[end] === ")") depth--;
      }
      const inner = text.slice(at + 1, end - 1);
      if (inner.startsWith("?:")) out += djangoRegexToPath(inner.slice(2));
      else out += `{arg${++unnamed}}`;
      at = end - 1;
      if (text[at + 1] === "?") at++;
    } else if (char === "?" || char === "^" || char === "$") {
      continue;
    } else {
      out += char;
    }
  }
  return replacePlaceholders(out, anglePlaceholders(out), ({ name }) => `{${name}}`);
}
