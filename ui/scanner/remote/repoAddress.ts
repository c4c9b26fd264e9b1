// The repository address a user pastes, turned into owner, name, ref and
// sub-path; and the short label the dialog shows for it.

/** The hosting service's web host, as addresses name it. */
export const GITHUB_WEB_HOST = "github.com";

export interface GitHubRepoRef {
  host: string;
  owner: string;
  repo: string;
  ref?: string;
  subpath?: string;
}

export const ENTER_REPOSITORY_URL = "Enter a GitHub repository URL.";
export const INVALID_REPOSITORY_URL = `Invalid GitHub URL. Example: https://${GITHUB_WEB_HOST}/owner/repo`;
export const OTHER_HOST = `Only ${GITHUB_WEB_HOST} repositories are supported for now.`;
export const OWNER_AND_REPOSITORY_NEEDED = "URL must include owner and repository name.";
export const UNSAFE_NAME = 'Owner and repository names may hold only letters, digits, "_", "." and "-", and may not be "." or "..".';

export class GitHubUrlError extends Error {
  readonly code = "InvalidGitHubUrl";
  constructor(message: string) {
    super(message);
    this.name = "GitHubUrlError";
  }
}

const SHORT_FORM = /^([A-Za-z0-9_.-]+)\/([A-Za-z0-9_.-]+?)(?:\.git)?$/;
const SSH_COLON_FORM = /^git@github\.com:([A-Za-z0-9_.-]+)\/([A-Za-z0-9_.-]+?)(?:\.git)?$/i;
const SSH_URL_FORM = /^ssh:\/\/git@github\.com\/([A-Za-z0-9_.-]+)\/([A-Za-z0-9_.-]+?)(?:\.git)?\/?$/i;
const WEB_SCHEME = /^https?:\/\//i;
const SAFE_NAME = /^[A-Za-z0-9_.-]+$/;

/** Removes one trailing ".git", in any letter case. */
export function stripGitSuffix(name: string): string {
  return name.toLowerCase().endsWith(".git") ? name.slice(0, -4) : name;
}

// Owner and repository go into request paths as they are: a dot segment or a
// percent escape there would name another path of the service.
function checked(ref: GitHubRepoRef): GitHubRepoRef {
  for (const name of [ref.owner, ref.repo]) {
    if (!SAFE_NAME.test(name) || name === "." || name === "..") throw new GitHubUrlError(UNSAFE_NAME);
  }
  return ref;
}

function pair(match: RegExpMatchArray): GitHubRepoRef {
  return checked({ host: GITHUB_WEB_HOST, owner: match[1], repo: stripGitSuffix(match[2]) });
}

/** Reads an address in the short, SSH or web form; throws `GitHubUrlError` with the message to show. */
export function parseGitHubUrl(input: string): GitHubRepoRef {
  const text = input.trim();
  if (text === "") throw new GitHubUrlError(ENTER_REPOSITORY_URL);

  const short = !text.includes(":") && !text.includes("http") ? SHORT_FORM.exec(text) : null;
  if (short) return pair(short);
  const ssh = SSH_COLON_FORM.exec(text) ?? SSH_URL_FORM.exec(text);
  if (ssh) return pair(ssh);

  let url: URL;
  try {
    url = new URL(WEB_SCHEME.test(text) ? text : `https://${text}`);
  } catch {
    throw new GitHubUrlError(INVALID_REPOSITORY_URL);
  }
  const host = url.hostname.toLowerCase();
  if (host !== GITHUB_WEB_HOST && host !== `www.${GITHUB_WEB_HOST}`) throw new GitHubUrlError(OTHER_HOST);
  const pieces = url.pathname.split("/").filter((piece) => piece !== "");
  if (pieces.length < 2) throw new GitHubUrlError(OWNER_AND_REPOSITORY_NEEDED);

  const ref: GitHubRepoRef = { host: GITHUB_WEB_HOST, owner: pieces[0], repo: stripGitSuffix(pieces[1]) };
  if (pieces.length >= 4 && (pieces[2] === "tree" || pieces[2] === "blob")) {
    ref.ref = decodeURIComponent(pieces[3]);
    if (pieces.length > 4) ref.subpath = pieces.slice(4).map((piece) => decodeURIComponent(piece)).join("/");
  }
  return checked(ref);
}

/** owner/repo, then @ref, then /subpath when there is a ref as well. */
export function formatRepoLabel(ref: GitHubRepoRef): string {
  let label = `${ref.owner}/${ref.repo}`;
  if (ref.ref) {
    label += `@${ref.ref}`;
    if (ref.subpath) label += `/${ref.subpath}`;
  }
  return label;
}
