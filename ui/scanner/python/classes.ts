// The classes of a project as the class-based views need them: a view named
// in a route found through the imports, and what it or its project bases
// define (handler methods, attributes such as `methods` or
// `permission_classes`), with the names of every base it derives from.
import type { ConstantResolver, Definition } from "./constants";
import type { ModuleScope, ProjectFile } from "./modules";
import { dottedName } from "./pyast";
import type { PyNode } from "./pyast";

/** A class of the project: its file and its ClassDef. */
export type ClassRef = Definition;

const MAX_DEPTH = 16;

export class ProjectClasses {
  constructor(
    private readonly scope: ModuleScope,
    private readonly names: ConstantResolver,
  ) {}

  /** The project class an expression of a file names, if any. */
  resolve(file: number, node: PyNode): ClassRef | undefined {
    const found = this.names.definition(file, node);
    return found?.node._type === "ClassDef" ? found : undefined;
  }

  file(ref: ClassRef): ProjectFile {
    return this.scope.files[ref.file];
  }

  /** The bases of a class the project defines, resolved. */
  private projectBases(ref: ClassRef): ClassRef[] {
    return (ref.node.bases as PyNode[]).map((base) => this.resolve(ref.file, base)).filter((base): base is ClassRef => base !== undefined);
  }

  /** The class and its project bases, nearest first (depth-first in base order, each once). */
  lineage(ref: ClassRef): ClassRef[] {
    const seen = new Set<PyNode>();
    const order: ClassRef[] = [];
    const visit = (current: ClassRef, depth: number) => {
      if (seen.has(current.node) || depth > MAX_DEPTH) return;
      seen.add(current.node);
      order.push(current);
      for (const base of this.projectBases(current)) visit(base, depth + 1);
    };
    visit(ref, 0);
    return order;
  }

  /** The last dotted part of every base the class and its project bases name, project classes included. */
  baseNames(ref: ClassRef): string[] {
    const names: string[] = [];
    for (const current of this.lineage(ref)) {
      for (const base of current.node.bases as PyNode[]) {
        const name = dottedName(base);
        if (name !== undefined) names.push(name.slice(name.lastIndexOf(".") + 1));
      }
    }
    return names;
  }

  /** A method the class or a project base defines. */
  method(ref: ClassRef, name: string): ClassRef | undefined {
    for (const current of this.lineage(ref)) {
      const found = (current.node.body as PyNode[]).find((statement) => (statement._type === "FunctionDef" || statement._type === "AsyncFunctionDef") && statement.name === name);
      if (found) return { file: current.file, node: found };
    }
    return undefined;
  }

  /** An attribute the class or a project base assigns. */
  attribute(ref: ClassRef, name: string): Definition | undefined {
    return this.names.attribute(ref, name);
  }
}
