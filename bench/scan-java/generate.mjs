// Writes a Spring Boot project of 5,000 Java files: 50 modules, each with 4
// controllers of 10 handlers (2,000 routes), 4 request models, and 92 files
// of ordinary code (services, repositories, entities, helpers) with the
// Javadoc and line comments real sources carry.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";

export const MODULES = 50;
export const CONTROLLERS_PER_MODULE = 4;
export const HANDLERS_PER_CONTROLLER = 10;
export const FILES = 5000;

function write(root, path, text) {
  mkdirSync(dirname(join(root, path)), { recursive: true });
  writeFileSync(join(root, path), text);
}

const javadoc = (what) => `  /**
   * ${what}.
   *
   * <p>Kept short on purpose; see the module's README for the rules it follows.
   * @return what the caller asked for
   */
`;

const controllerFile = (pkg, name, base) => `package ${pkg}.web;

import java.util.List;
import org.springframework.data.domain.Pageable;
import org.springframework.http.HttpStatus;
import org.springframework.security.access.prepost.PreAuthorize;
import org.springframework.web.bind.annotation.*;
import ${pkg}.dto.Create${name}Request;
import ${pkg}.dto.Update${name}Request;
import ${pkg}.dto.${name}Filter;

@RestController
@RequestMapping("/api/${base}")
public class ${name}Controller {
  private final ${name}Service service;

  public ${name}Controller(${name}Service service) {
    this.service = service;
  }

${javadoc(`Lists the ${base}`)}  @GetMapping
  public List<${name}Dto> list(Pageable page, @RequestParam(required = false) String q) {
    return service.list(page, q);
  }

${javadoc("Finds one by id")}  @GetMapping("/{id}")
  public ${name}Dto get(@PathVariable Long id) {
    return service.find(id);
  }

  @PostMapping
  @PreAuthorize("hasRole('USER')")
  public ${name}Dto create(@RequestBody Create${name}Request request) {
    return service.create(request);
  }

  @PutMapping("/{id}")
  public ${name}Dto update(@PathVariable Long id, @RequestBody Update${name}Request request) {
    return service.update(id, request);
  }

  @PatchMapping("/{id}/name")
  public ${name}Dto rename(@PathVariable Long id, @RequestParam String name) {
    return service.rename(id, name);
  }

  @DeleteMapping("/{id}")
  @ResponseStatus(HttpStatus.NO_CONTENT)
  public void delete(@PathVariable Long id) {
    service.delete(id);
  }

  // Search takes the filter's fields as query parameters.
  @GetMapping("/search")
  public List<${name}Dto> search(@ModelAttribute ${name}Filter filter) {
    return service.search(filter);
  }

  @PostMapping("/{id}/archive")
  public ${name}Dto archive(@PathVariable Long id, @RequestHeader("X-Reason") String reason) {
    return service.archive(id, reason);
  }

  @RequestMapping(value = "/export", method = {RequestMethod.GET})
  public byte[] export() throws java.io.IOException {
    return service.export();
  }

  @PostMapping("/import")
  public void importFile(@RequestParam("file") org.springframework.web.multipart.MultipartFile file) {
    service.importFile(file);
  }
}
`;

const requestFile = (pkg, name, kind) => `package ${pkg}.dto;

import java.time.LocalDate;
import java.util.List;

/** What a client sends to ${kind.toLowerCase()} a ${name}. */
public class ${kind}${name}Request {
  private String name;
  private String email;
  private int quantity;
  private boolean active;
  private LocalDate since;
  private List<String> tags;
}
`;

const filterFile = (pkg, name) => `package ${pkg}.dto;

public record ${name}Filter(String name, Integer minAge, Boolean active) {}
`;

const ordinaryFile = (pkg, kind, name, serial) => `package ${pkg}.${kind};

import java.util.ArrayList;
import java.util.List;
import java.util.Optional;

/**
 * ${kind} number ${serial}: ordinary code with fields, methods and comments
 * that the scanner reads for models but that declares no route.
 */
public class ${name} {
  private static final long serialVersionUID = ${serial}L;
  private final List<String> entries = new ArrayList<>();
  private String label = "${name.toLowerCase()}";
  protected int count;

  /* The constructor keeps nothing but the label. */
  public ${name}(String label) {
    this.label = label;
  }

  public Optional<String> first() {
    // An empty list has no first entry.
    return entries.isEmpty() ? Optional.empty() : Optional.of(entries.get(0));
  }

  public int add(String entry) {
    if (entry == null || entry.isBlank()) {
      return count;
    }
    entries.add(entry.trim());
    for (int index = 0; index < entries.size(); index++) {
      count += entries.get(index).length();
    }
    return count;
  }

  @Override
  public String toString() {
    return label + "(" + count + ")";
  }
}
`;

const ORDINARY_KINDS = ["service", "repository", "model", "util"];

/** Writes the project under `root` (`total` files, a module for each 100); answers its shape. */
export function generateSpringProject(root, total = FILES) {
  const modules = Math.max(1, Math.round((MODULES * total) / FILES));
  write(
    root,
    "pom.xml",
    `<project>
  <parent><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-parent</artifactId><version>3.3.0</version></parent>
  <dependencies>
    <dependency><groupId>org.springframework.boot</groupId><artifactId>spring-boot-starter-web</artifactId></dependency>
  </dependencies>
</project>
`,
  );
  write(root, "src/main/resources/application.yml", "server:\n  port: 8080\n  servlet:\n    context-path: /shop\n");
  write(root, "src/main/java/com/acme/ShopApplication.java", "package com.acme;\n\n@SpringBootApplication\npublic class ShopApplication {}\n");
  let files = 1;
  let routes = 0;
  for (let module = 0; module < modules; module++) {
    const pkg = `com.acme.m${module}`;
    const folder = `src/main/java/com/acme/m${module}`;
    for (let index = 0; index < CONTROLLERS_PER_MODULE; index++) {
      const name = `Item${module}x${index}`;
      write(root, `${folder}/web/${name}Controller.java`, controllerFile(pkg, name, `m${module}/items${index}`));
      write(root, `${folder}/dto/Create${name}Request.java`, requestFile(pkg, name, "Create"));
      files += 2;
      if (index === 0) {
        write(root, `${folder}/dto/Update${name}Request.java`, requestFile(pkg, name, "Update"));
        write(root, `${folder}/dto/${name}Filter.java`, filterFile(pkg, name));
        files += 2;
      }
      routes += HANDLERS_PER_CONTROLLER;
    }
  }
  for (let serial = 0; files < total; serial++, files++) {
    const kind = ORDINARY_KINDS[serial % ORDINARY_KINDS.length];
    const module = serial % modules;
    const name = `${kind[0].toUpperCase()}${kind.slice(1)}${serial}`;
    write(root, `src/main/java/com/acme/m${module}/${kind}/${name}.java`, ordinaryFile(`com.acme.m${module}`, kind, name, serial));
  }
  return { files, routes };
}

/**
 * One source of about 1 MB: controllers as above, and the shapes that made
 * the plain patterns backtrack: long blank runs after an access modifier (a
 * blanked comment), heads that never reach their "(" or "{", unclosed tags.
 */
export function generateLargeSource(bytes = 1_000_000) {
  const parts = [];
  let size = 0;
  for (let index = 0; size < bytes * 0.8; index++) {
    const part = controllerFile("com.acme.big", `Big${index}`, `big${index}`).replace(/^package .*\n/, "");
    parts.push(part);
    size += part.length;
  }
  const blanks = " ".repeat(Math.floor(bytes * 0.05));
  parts.push(`class Tail {\n  public ${blanks} /* ${"x ".repeat(2000)} */ String\n  private${blanks}final ${"List<Map<String, ".repeat(200)}x\n`);
  parts.push(`${"public static ".repeat(5000)}\n${"class Open ".repeat(3000)}\n${"record R(".repeat(3000)}\n${"{a".repeat(5000)}\n`);
  return `package com.acme.big;\n\n${parts.join("\n")}`;
}
