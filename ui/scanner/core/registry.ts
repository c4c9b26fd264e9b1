import type { FrameworkScanner, ScanContext, ScanLanguage } from "./types";

async function answersTrue(detect: () => Promise<boolean> | boolean): Promise<boolean> {
  try {
    return (await detect()) === true;
  } catch {
    // A detection that fails counts as not detected.
    return false;
  }
}

/** The languages a scan may detect, in registration order. */
export class LanguageRegistry {
  private readonly languages: ScanLanguage[] = [];

  registerLanguage(language: ScanLanguage): void {
    if (this.languages.some((known) => known.id === language.id)) return;
    this.languages.push(language);
  }

  getLanguages(): ScanLanguage[] {
    return [...this.languages];
  }

  /** The first language whose detection answers true; detections run one after another. */
  async detectLanguage(context: ScanContext): Promise<ScanLanguage | undefined> {
    for (const language of this.languages) {
      if (await answersTrue(() => language.detect(context))) return language;
    }
    return undefined;
  }

  async detectFrameworks(language: ScanLanguage, context: ScanContext): Promise<FrameworkScanner[]> {
    const found: FrameworkScanner[] = [];
    for (const framework of language.getFrameworkPlugins()) {
      if (await answersTrue(() => framework.detect(context))) found.push(framework);
    }
    return found;
  }
}

export const languageRegistry = new LanguageRegistry();
