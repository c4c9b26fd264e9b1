import type { CollectionExporter, CollectionImporter } from "./types";

/** The import and export formats, each list in registration order, which is also detection order. */
export class ImportExportRegistry {
  private readonly importers: CollectionImporter[] = [];
  private readonly exporters: CollectionExporter[] = [];

  registerImporter(importer: CollectionImporter): void {
    if (!this.getImporter(importer.id)) this.importers.push(importer);
  }

  registerExporter(exporter: CollectionExporter): void {
    if (!this.getExporter(exporter.id)) this.exporters.push(exporter);
  }

  getImporters(): CollectionImporter[] {
    return [...this.importers];
  }

  getExporters(): CollectionExporter[] {
    return [...this.exporters];
  }

  getImporter(id: string): CollectionImporter | undefined {
    return this.importers.find((importer) => importer.id === id);
  }

  getExporter(id: string): CollectionExporter | undefined {
    return this.exporters.find((exporter) => exporter.id === id);
  }

  /** The first importer that recognises the file; one whose check throws does not. */
  detectImporter(text: string, filename?: string | null): CollectionImporter | undefined {
    return this.importers.find((importer) => {
      try {
        return importer.detect(text, filename);
      } catch {
        return false;
      }
    });
  }
}
