// @vitest-environment node
import { beforeAll, describe, expect, it } from "vitest";
import { memoryScanFs, PROJECT_ROOT } from "../core/testing";
import { scanProject } from "../scan";
import {
  clearPythonParseCache, collectModelClasses, collectPythonFiles, detectPythonProject, djangoPathToTemplate, docstringDescription, dottedName,
  extractPythonPathParameters, flaskPathToTemplate, functionSourceText, inferPythonAuthentication, joinPythonRoutePath, literalValue,
  loadPythonParser, modelRequestBody, parseCacheKey, parseCacheSize, parsePythonFile, readPythonDependencies, resolveMountPrefix,
  findAppDeclarations, findMountCalls, sampleValue, scanDjangoProject, scanFastapiProject, scanFlaskProject, SAMPLE_EMAIL, SAMPLE_UUID,
  INCLUDE_WARNING, REGEX_FALLBACK_WARNING, isHttpMethodName, ParseCache,
} from "./index";
import type { PyNode } from "./index";
import { anglePlaceholders, bracePlaceholders, readRouteArguments } from "./placeholders";
import { useGrammarFromDisk } from "./testing";
import { createProxyScanFs } from "../worker";

beforeAll(async () => {
  useGrammarFromDisk();
  await loadPythonParser();
});

const expression = (source: string) => ((parsePythonFile(`x = ${source}\n`, "/e.py").ast.body as PyNode[])[0].value as PyNode);
const routes = (list: Array<{ method: string; path: string }>) => list.map((route) => `${route.method} ${route.path}`);

describe("project detection", () => {
  it("reads dependencies from each file, a later file's version winning", async () => {
    const fs = memoryScanFs({
      "requirements.txt": "FastAPI>=0.110  # web\n-r base.txt\nuvicorn[standard]\nflask==2.0\n",
      "base.txt": "gunicorn==21\n",
      "pyproject.toml": "[tool.poetry.dependencies]\npython = '^3.11'\nflask = '^3.0'\nfastapi = {version = '^0.100', extras = ['all']}\n",
      "Pipfile": "[packages]\nflask = \"==3.1\"\nrequests = \"*\"\n",
    });
    expect(await readPythonDependencies(fs, PROJECT_ROOT)).toEqual({ fastapi: "^0.100", uvicorn: "*", flask: "==3.1", gunicorn: "==21", requests: "*" });
  });

  // Each manifest form that declares a framework, and what the dependency map keeps of it.
  it.each([
    ["a PEP 621 list with extras and markers", { "pyproject.toml": '[project]\nname = "x"\ndependencies = [\n  "fastapi[standard]>=0.100; python_version>\'3.8\'",  # web\n  "pydantic<3",\n]\n' }, { fastapi: ">=0.100", pydantic: "<3" }],
    ["PEP 621 optional dependencies", { "pyproject.toml": "[project]\nname = 'x'\n[project.optional-dependencies]\nweb = ['Flask>=3']\n" }, { flask: ">=3" }],
    ["a Poetry group", { "pyproject.toml": "[tool.poetry.group.main.dependencies]\nDjango = { version = '^5.0' }\n" }, { django: "^5.0" }],
    ["dependency groups and uv's dev list", { "pyproject.toml": "[dependency-groups]\ndev = ['flask']\n[tool.uv]\ndev-dependencies = ['djangorestframework==3.15']\n" }, { flask: "*", djangorestframework: "==3.15" }],
    ["PDM's dev groups", { "pyproject.toml": "[tool.pdm.dev-dependencies]\ntest = ['fastapi']\n" }, { fastapi: "*" }],
    ["setup.cfg install_requires", { "setup.cfg": "[metadata]\nname = x\n[options]\ninstall_requires =\n    flask>=2\n    click\npackages = find:\n" }, { flask: ">=2", click: "*" }],
    ["setup.cfg with CRLF line ends", { "setup.cfg": "[options]\r\ninstall_requires = fastapi>=0.100\r\n    uvicorn\r\n" }, { fastapi: ">=0.100", uvicorn: "*" }],
    ["setup.py with extras in its list", { "setup.py": "setup(install_requires=['fastapi[all]>=0.1', \"django\"])\n" }, { fastapi: ">=0.1", django: "*" }],
    ["a direct reference", { "requirements.txt": "flask @ https://example.org/flask.whl\n" }, { flask: "*" }],
  ])("reads %s", async (_form, files, dependencies) => {
    expect(await readPythonDependencies(memoryScanFs(files as Record<string, string>), PROJECT_ROOT)).toEqual(dependencies);
  });

  it.each([
    ["imports", { "app/__init__.py": "from flask import Flask\napp = Flask(__name__)\n@app.get('/ping')\ndef ping():\n    return 'ok'\n" }, "flask", "No dependency file names Flask; detected it from the imports of app/__init__.py."],
    ["a manage.py with Django settings", { "manage.py": "import os\nos.environ.setdefault('DJANGO_SETTINGS_MODULE', 'site.settings')\n" }, "django", "No dependency file names Django; detected it from manage.py, which sets DJANGO_SETTINGS_MODULE."],
  ])("detects a project without a manifest from its %s, and says so", async (_source, files, framework, warning) => {
    const result = await scanProject(memoryScanFs(files as Record<string, string>), { projectPath: PROJECT_ROOT });
    expect([result.language, result.frameworks]).toEqual(["python", [framework]]);
    expect(result.warnings.map((entry) => entry.message)).toContain(warning);
  });

  it.each([
    [{ "pyproject.toml": "requires-python = '>=3.10'\n" }, { _pythonVersion: ">=3.10" }, ">=3.10", undefined, []],
    [{ "manage.py": "" }, {}, undefined, undefined, ["No Python dependencies file found (requirements.txt, pyproject.toml, Pipfile)."]],
    [{ "requirements.txt": "djangorestframework\n" }, { djangorestframework: "*" }, undefined, "django", []],
  ])("detects %j", async (files, dependencies, pythonVersion, framework, warnings) => {
    const info = await detectPythonProject(memoryScanFs(files as Record<string, string>), PROJECT_ROOT);
    expect(info).toMatchObject({ dependencies, pythonVersion, framework, warnings });
  });

  it("takes the base URL from the settings module over .env, and only unindented settings", async () => {
    const fs = memoryScanFs({ "requirements.txt": "flask\n", ".env": "API_PREFIX='/v2'\n", "settings.py": "API_PREFIX = '/v1'\n    BASE_URL = '/x'\nPORT = 8000\nDEBUG = True\n" });
    const info = await detectPythonProject(fs, PROJECT_ROOT);
    expect(info.baseUrl).toBe("/v1");
    expect(info.environment).toMatchObject({ API_PREFIX: "/v1", PORT: "8000", DEBUG: "True" });
    expect(info.environment.BASE_URL).toBeUndefined();
    expect((await detectPythonProject(memoryScanFs({ "requirements.txt": "flask\n" }), PROJECT_ROOT)).baseUrl).toBe("/api");
  });

  it("asks for every file of the detection at once: one call of checks, one of reads, each file and folder asked once", async () => {
    const disk = memoryScanFs({ "requirements.txt": "fastapi\n", "pyproject.toml": "requires-python = '>=3.11'\n", "main.py": "", "src/config.py": "API_PREFIX = '/v3'\n" });
    const calls: string[] = [];
    const fs = createProxyScanFs(
      async (op, path) => {
        calls.push(`${op} ${path}`);
        if (op === "readDir") return disk.readDir(path);
        throw new Error("asked alone");
      },
      [],
      async (paths) => {
        calls.push(`readFiles ${paths.length}`);
        return Promise.all(paths.map((path) => disk.readFile(path).then((text) => ({ text }))));
      },
      async (paths) => {
        calls.push(`existsMany ${paths.length}`);
        return Promise.all(paths.map((path) => disk.exists(path)));
      },
    );
    const alone = await detectPythonProject(disk, PROJECT_ROOT);
    expect(await detectPythonProject(fs, PROJECT_ROOT)).toEqual(alone);
    expect(alone).toMatchObject({ pythonVersion: ">=3.11", baseUrl: "/v3", entryFiles: ["/project/main.py"] });
    expect(calls).toEqual(["existsMany 21", "readFiles 3"]);
  });

  it("says so when the file walk stops at its limit", async () => {
    const files: Record<string, string> = { "requirements.txt": "flask\n", "app.py": "app = Flask(__name__)\n@app.get('/')\ndef index():\n    pass\n" };
    for (let index = 0; index < 5001; index++) files[`pkg/m${index}.py`] = "";
    const result = await scanProject(memoryScanFs(files), { projectPath: PROJECT_ROOT });
    expect(result.warnings.map((warning) => warning.message)).toEqual(["Scanned the first 5000 files of 5002; the rest were not read. Scan a subfolder to reach them."]);
  });

  it("collects .py files by priority, skipping dot-names and ignored folders", async () => {
    const fs = memoryScanFs({
      "main.py": "", "users/urls.py": "", "app/api/routes/users.py": "", "api/Views.py": "", ".local_settings.py": "", "migrations/0001.py": "", "venv/x.py": "", "lib/x.txt": "",
    });
    const files = await collectPythonFiles(fs, PROJECT_ROOT);
    expect(files.map((file) => [file.relativePath, file.priority])).toEqual([["main.py", 50], ["users/urls.py", 40], ["app/api/routes/users.py", 30], ["api/Views.py", 10]]);
  });

  it("scans a folder with requirements.txt and package.json as Python", async () => {
    const fs = memoryScanFs({ "requirements.txt": "fastapi\n", "package.json": "{}", "main.py": "from fastapi import FastAPI\napp = FastAPI()\n@app.get('/health')\ndef health():\n    return 1\n" });
    const result = await scanProject(fs, { projectPath: PROJECT_ROOT });
    expect([result.language, result.frameworks, routes(result.endpoints)]).toEqual(["python", ["fastapi"], ["GET /health"]]);
  });
});

describe("the syntax-tree toolkit", () => {
  it("evaluates literals", () => {
    expect(literalValue(expression("-5"))).toBe(-5);
    expect(literalValue(expression("['GET', method]"))).toEqual(["GET", null]);
    expect(literalValue(expression("{'a': 1, **extra}"))).toEqual({ a: 1 });
    expect(literalValue(expression("f'/users/{user_id}/posts'"))).toBe("/users//posts");
    expect(literalValue(expression("'a\\tb' 'c'"))).toBe("a\tbc");
  });

  it("names dotted expressions", () => {
    expect(dottedName(expression("pkg.mod.APIRouter"))).toBe("pkg.mod.APIRouter");
    expect(dottedName(expression("factory().router"))).toBe("router");
    expect(dottedName(expression("a[0]"))).toBeUndefined();
  });

  it.each([
    [["", ""], "/"], [["/api", ""], "/api"], [["api", "users"], "/api/users"], [["/api", "/"], "/api"], [["/users/", "{id}"], "/users/{id}"], [["items/"], "/items/"],
  ])("joins %j as %s", (parts, joined) => {
    expect(joinPythonRoutePath(...parts)).toBe(joined);
  });

  it("rewrites placeholders", () => {
    expect(flaskPathToTemplate("/files/<path:name>//x")).toBe("/files/{name}/x");
    expect(djangoPathToTemplate("^users/<int:pk>/$")).toBe("users/{pk}/");
    expect(djangoPathToTemplate("^archive/(?P<year>[0-9]{4})/(?P<slug>[-\\w]+)/$")).toBe("archive/{year}/{slug}/");
    expect([isHttpMethodName("GET"), isHttpMethodName("query"), isHttpMethodName("route"), isHttpMethodName("websocket")]).toEqual([true, true, false, false]);
  });

  it("resolves mount prefixes by name and ends cycles", () => {
    const file = parsePythonFile(
      "api = APIRouter(prefix='/api')\nusers = APIRouter(prefix='/users')\napi.include_router(users, prefix='/v1')\napp.include_router(api)\na.include_router(b)\nb.include_router(a)\n",
      "/m.py",
    );
    const declarations = findAppDeclarations(file);
    const mounts = findMountCalls(file);
    expect(["users", "api", "app", "unknown", "a"].map((name) => resolveMountPrefix(name, declarations, mounts))).toEqual(["/api/v1/users", "/api", "", "", "/"]);
  });

  it("caches a parse by path and exact text, bounded by the text it holds", () => {
    clearPythonParseCache();
    const first = parsePythonFile("x = 1\n", "/c.py");
    expect(parsePythonFile("x = 1\n", "/c.py")).toBe(first);
    expect(parsePythonFile("x = 2\n", "/c.py")).not.toBe(first);
    // Two texts of one length and one 31-multiplier hash ("Aa" and "BB") share a key: the cache still tells them apart.
    expect(parseCacheKey("Aa = 1\n", "/h.py")).toBe(parseCacheKey("BB = 1\n", "/h.py"));
    const aa = parsePythonFile("Aa = 1\n", "/h.py");
    const bb = parsePythonFile("BB = 1\n", "/h.py");
    expect(((bb.ast.body as PyNode[])[0].targets as PyNode[])[0].id).toBe("BB");
    expect(parsePythonFile("Aa = 1\n", "/h.py").ast).toEqual(aa.ast);
    // A failed parse is not kept, so the fixed file parses afresh.
    expect(parsePythonFile("def (:\n", "/c.py").ast.body).toEqual([]);
    expect(parseCacheSize().entries).toBeLessThanOrEqual(3);
  });

  it("drops the least recently used trees once their texts pass the bound", () => {
    const parses = new ParseCache(20);
    const a = parsePythonFile("a = 1\n", "/a.py", parses);
    parsePythonFile("b = 1\n", "/b.py", parses);
    parsePythonFile("c = 1\n", "/c.py", parses);
    // Reading a again makes b the oldest; a fourth text of 6 units passes 20 and drops it.
    expect(parsePythonFile("a = 1\n", "/a.py", parses)).toBe(a);
    parsePythonFile("d = 1\n", "/d.py", parses);
    expect(parses.size()).toEqual({ entries: 3, length: 18 });
    expect(parses.get("b = 1\n", "/b.py")).toBeUndefined();
    expect(parses.get("a = 1\n", "/a.py")).toBe(a);
    // A text longer than the bound is parsed and never kept.
    parsePythonFile(`x = ${"1".repeat(30)}\n`, "/big.py", parses);
    expect(parses.size().entries).toBe(3);
  });
});

describe("inference", () => {
  const models = () => collectModelClasses([
    parsePythonFile(
      "class Item(BaseModel):\n    name: str\n    price: float = Field(..., gt=0)\n    tags: List[str] = []\n    owner_email: EmailStr\n    _internal: str\n" +
        "class ItemCreate(ItemBase):\n    x: int\nclass S(serializers.Serializer):\n    a = serializers.CharField()\n" +
        "class Q(BaseModel):\n    quantity: int = Field(1, ge=5)\n    code: str = Field(min_length=3)\n    kind: str = Field(example='book')\n    ref: Optional[UUID]\n    nums: list[int]\n",
      "/models.py",
    ),
  ]);

  it("collects model fields and samples a body", () => {
    const table = models();
    expect([...table.keys()]).toEqual(["Item", "Q"]);
    const body = modelRequestBody(table.get("Item")!);
    expect(body.schema).toEqual({ name: "", price: 0, tags: "", owner_email: SAMPLE_EMAIL });
    expect(body.example).toBe(JSON.stringify(body.schema, null, 2));
    expect(modelRequestBody(table.get("Q")!).schema).toEqual({ quantity: 5, code: "aaa", kind: "book", ref: SAMPLE_UUID, nums: "" });
    expect(sampleValue("List[any]")).toEqual([]);
  });

  it("lists path parameters once, typed by their converter", () => {
    expect(extractPythonPathParameters("/")).toEqual([]);
    expect(extractPythonPathParameters("/files/{file_path:path}/<int:item_id>/{file_path}").map((p) => [p.name, p.type, p.example])).toEqual([["file_path", "str", ""], ["item_id", "int", "0"]]);
  });

  it.each([
    ["x = Depends(get_db)", undefined],
    ["u = Depends(get_current_user), d = Depends(get_db)", { type: "bearer", scheme: "Bearer", middleware: ["get_current_user", "get_db"], required: true }],
    ["permission_classes = [AllowAny]", { type: "custom", required: false }],
    ["permission_classes = (IsAuthenticated,)", { type: "bearer", scheme: "Token", required: true }],
    ["request.headers.get('Authorization')", { type: "bearer", required: true }],
    ["@login_required", { type: "session", required: true }],
  ])("guesses the authentication of %s", (text, expected) => {
    expect(inferPythonAuthentication(text)).toEqual(expected);
  });

  it("reads docstrings and function texts", () => {
    expect(docstringDescription("List items.\n\nReturns all items.")).toBe("List items.");
    expect(docstringDescription("Args:\n    x: a value")).toBe("");
    expect(docstringDescription("Read it.\n:param x: the id\n:return: it")).toBe("Read it.");
    // A name is taken literally, never as a pattern.
    expect(functionSourceText("def a_b(x):\n    pass\ndef axb(y):\n    pass\n", "a.b")).toBe("");
    expect(functionSourceText("def get(x):\n    return 1\nclass A:\n    pass\n", "get")).toBe("def get(x):\n    return 1");
  });
});

describe("the FastAPI scanner", () => {
  const scan = (files: Record<string, string>) => scanFastapiProject(memoryScanFs({ "requirements.txt": "fastapi\n", ...files }), PROJECT_ROOT);

  it("takes routes, statuses, parameters, bodies and authentication from decorated handlers", async () => {
    const found = await scan({
      "main.py": `from fastapi import FastAPI
app = FastAPI()
class Item(BaseModel):
    name: str
@app.get('/health')
def health():
    """List items.

    Returns all items."""
@app.post('/items')
def create(item: Item, db: Session = Depends(get_db)):
    pass
@app.post('/accepted', status_code=202, summary='Accept', tags=['jobs'])
def accept():
    pass
@app.post('/upload')
async def upload(file: UploadFile = File(...)):
    pass
@app.get('/read')
def read(q: str = Query(None), limit: int = 10):
    pass
@app.get('/me')
def me(user: User = Depends(get_current_user)):
    pass
@app.get('/items/{item_id}')
def get(item_id: int):
    pass
@app.route('/old')
@app.websocket('/ws')
def ignored():
    pass
`,
    });
    expect(routes(found)).toEqual(["GET /health", "POST /items", "POST /accepted", "POST /upload", "GET /read", "GET /me", "GET /items/{item_id}"]);
    const [health, create, accept, upload, read, me, get] = found;
    expect([health.summary, health.description, health.responses]).toEqual(["List items.", "List items.", [{ statusCode: 200 }]]);
    expect([create.responses, create.requestBody?.schema, create.queryParameters]).toEqual([[{ statusCode: 201 }], { name: "" }, []]);
    expect([accept.responses, accept.summary, accept.tags, accept.folder]).toEqual([[{ statusCode: 202 }], "Accept", ["jobs"], ["jobs"]]);
    expect(upload.requestBody).toEqual({ contentType: "multipart/form-data", schema: { file: "" } });
    expect(read.queryParameters).toEqual([{ name: "q", type: "str", required: false, in: "query", example: "" }]);
    expect([me.authentication, me.requestBody]).toEqual([{ type: "bearer", scheme: "Bearer", middleware: ["get_current_user"], required: true }, undefined]);
    expect([get.pathParameters.map((p) => [p.name, p.type]), get.queryParameters, get.lineNumber]).toEqual([[["item_id", "str"]], [], 26]);
  });

  it("keeps each module's router prefix apart when every module names its router `router`", async () => {
    const found = await scan({
      "main.py": "from fastapi import FastAPI\nfrom app.routers import users, items\napp = FastAPI()\napp.include_router(users.router, prefix='/api')\napp.include_router(items.router)\n",
      "app/routers/users.py": "router = APIRouter(prefix='/users')\n@router.get('/{user_id}')\ndef one(user_id):\n    pass\n@router.get('/')\ndef all():\n    pass\n",
      "app/routers/items.py": "router = APIRouter(prefix='/items')\n@router.get('/')\ndef items():\n    pass\n",
    });
    expect(routes(found).sort()).toEqual(["GET /api/users", "GET /api/users/{user_id}", "GET /items"]);
  });

  it.each([
    [
      "a settings class default read through its instance",
      {
        "app/core/config.py": "from pydantic_settings import BaseSettings\nclass Settings(BaseSettings):\n    API_V1_STR: str = '/api/v1'\n    PROJECT_NAME: str\nsettings = Settings()\n",
        "app/main.py": "from fastapi import FastAPI\nfrom app.core.config import settings\nfrom app.api.main import api_router\napp = FastAPI()\napp.include_router(api_router, prefix=settings.API_V1_STR)\n",
        "app/api/main.py": "from fastapi import APIRouter\nfrom app.api.routes import items\napi_router = APIRouter()\napi_router.include_router(items.router, prefix='/items')\n",
        "app/api/routes/items.py": "router = APIRouter()\n@router.get('/{id}')\ndef read(id: int):\n    pass\n",
      },
      ["GET /api/v1/items/{id}"],
    ],
    [
      "a module constant, imported, in an f-string and a sum",
      {
        "app/constants.py": "API_PREFIX = '/api'\nVERSION = 'v2'\n",
        "app/main.py": "from app.constants import API_PREFIX, VERSION\nfrom app import users\napp = FastAPI()\napp.include_router(users.router, prefix=f'{API_PREFIX}/{VERSION}')\n",
        "app/users.py": "from app import constants\nrouter = APIRouter(prefix=constants.API_PREFIX + '/users')\n@router.get('')\ndef all():\n    pass\n",
      },
      ["GET /api/v2/api/users"],
    ],
    [
      "a settings object made by a factory whose value cannot be followed",
      {
        "app/core/settings.py": "class AppSettings(BaseAppSettings):\n    api_prefix: str = '/api'\ndef get_app_settings():\n    return environments[env]()\n",
        "app/main.py": "from app.core.settings import get_app_settings\nfrom app.api import router as api_router\ndef get_application():\n    settings = get_app_settings()\n    application = FastAPI()\n    application.include_router(api_router, prefix=settings.api_prefix)\n    return application\n",
        "app/api.py": "router = APIRouter()\n@router.post('/users/login')\ndef login():\n    pass\n",
      },
      ["POST /api/users/login"],
    ],
  ])("takes mount prefixes from %s", async (_form, files, expected) => {
    expect(routes(await scan(files))).toEqual(expected);
  });

  it("keeps the route met first for one method and path", async () => {
    const found = await scan({ "main.py": "app = FastAPI()\n@app.get('/x')\ndef first():\n    pass\n@other.get('/x')\ndef second():\n    pass\n" });
    expect(found.map((route) => route.handler)).toEqual(["first"]);
  });
});

describe("the Flask scanner", () => {
  const scan = (files: Record<string, string>) => scanFlaskProject(memoryScanFs({ "requirements.txt": "flask\n", ...files }), PROJECT_ROOT);

  it("takes decorated routes with their methods and blueprint prefixes", async () => {
    const found = await scan({
      "app.py": "app = Flask(__name__)\n@app.route('/users/<int:user_id>', methods=['GET', 'DELETE'])\ndef user(user_id):\n    pass\n",
      "bp.py": "bp = Blueprint('users', __name__, url_prefix='/users')\n@bp.route('/')\ndef index():\n    pass\nbp.add_url_rule('/ping', 'ping', ping)\n",
    });
    expect(routes(found)).toEqual(["GET /users/{user_id}", "DELETE /users/{user_id}", "GET /users", "GET /users/ping"]);
    expect(found[0].pathParameters.map((p) => [p.name, p.type])).toEqual([["user_id", "str"]]);
  });

  it("replaces the blueprint's prefix with the one given at registration, from any file", async () => {
    const found = await scan({
      "app.py": "from bp import bp\napp = Flask(__name__)\napp.register_blueprint(bp, url_prefix='/api')\n",
      "bp.py": "bp = Blueprint('users', __name__, url_prefix='/users')\n@bp.route('/list')\ndef index():\n    pass\n",
    });
    expect(routes(found)).toEqual(["GET /api/list"]);
  });

  it("takes Flask 2's shortcut decorators and class-based views, with files relative to the project", async () => {
    const found = await scan({
      "app.py": `from flask import Flask
from flask.views import MethodView
app = Flask(__name__)
@app.get('/todos')
def list_todos():
    pass
@app.post('/todos')
def create_todo():
    pass
@app.delete('/todos/<int:id>')
def delete_todo(id):
    pass
class UserAPI(MethodView):
    def get(self, id):
        pass
    def put(self, id):
        pass
class Ping(MethodView):
    methods = ['GET', 'HEAD']
app.add_url_rule('/users/<int:id>', view_func=UserAPI.as_view('user'))
app.add_url_rule('/ping', view_func=Ping.as_view('ping'))
app.add_url_rule('/about', 'about', about, methods=['GET', 'POST'])
`,
    });
    expect(routes(found)).toEqual(["GET /todos", "POST /todos", "DELETE /todos/{id}", "GET /users/{id}", "PUT /users/{id}", "GET /ping", "HEAD /ping", "GET /about", "POST /about"]);
    expect(found[3].handler).toBe("UserAPI.get");
    expect(new Set(found.map((route) => route.sourceFile))).toEqual(new Set(["app.py"]));
  });

  it("decides authentication per route from the guards on its handler", async () => {
    const found = await scan({
      "app/api/auth.py": "from flask_httpauth import HTTPBasicAuth, HTTPTokenAuth\nbasic_auth = HTTPBasicAuth()\ntoken_auth = HTTPTokenAuth()\n",
      "app/api/users.py": `from app.api import bp
from app.api.auth import token_auth
@bp.route('/users', methods=['POST'])
def create_user():
    data = request.get_json()
@bp.route('/users/<int:id>', methods=['GET'])
@token_auth.login_required
def get_user(id):
    pass
`,
      "app/api/tokens.py": `from app.api import bp
from app.api.auth import basic_auth
@bp.route('/tokens', methods=['POST'])
@basic_auth.login_required
def get_token():
    return basic_auth.current_user().get_token()
`,
      "app/main.py": "from flask_login import login_required\nbp2 = Blueprint('main', __name__)\n@bp2.route('/profile')\n@login_required\ndef profile():\n    pass\n",
      "app/api/__init__.py": "bp = Blueprint('api', __name__, url_prefix='/api')\n",
    });
    const auth = Object.fromEntries(found.map((route) => [`${route.method} ${route.path}`, route.authentication]));
    expect(auth).toEqual({
      "POST /api/users": undefined,
      "GET /api/users/{id}": { type: "bearer", scheme: "Bearer", middleware: ["token_auth"], required: true },
      "POST /api/tokens": { type: "basic", middleware: ["basic_auth"], required: true },
      "GET /profile": { type: "session", middleware: ["login_required"], required: true },
    });
  });

  it("falls back to a text search for a file without routes", async () => {
    const found = await scan({
      "broken.py": "@api.route('/items', methods=['POST'])\ndef create(:\n",
      "comment.py": "x = 1\n# @app.route('/old')\n",
      "kw.py": "@app.route('/x', endpoint='x'\ndef x(:\n",
    });
    expect(found.map((route) => [route.method, route.path, route.handler, route.warnings])).toEqual([
      ["POST", "/items", "create", [REGEX_FALLBACK_WARNING]],
      ["GET", "/old", undefined, [REGEX_FALLBACK_WARNING]],
    ]);
  });
});

describe("the Django scanner", () => {
  const scan = (files: Record<string, string>) => scanDjangoProject(memoryScanFs({ "requirements.txt": "django\n", ...files }), PROJECT_ROOT);

  it("follows the URL tree from ROOT_URLCONF through include(), lists and old url() regexes", async () => {
    const found = await scan({
      "site/settings.py": "ROOT_URLCONF = 'site.urls'\n",
      "site/urls.py": `from django.conf.urls import url, include
from django.urls import path, re_path
from blog import views
extra = [path('about/', views.about)]
urlpatterns = [
    path('admin/', admin.site.urls),
    url(r'^api/', include('blog.urls')),
    path('pages/', include((extra, 'pages'))),
    re_path(r'^archive/(?P<year>[0-9]{4})/$', views.archive),
    path('', views.index),
] + static(settings.MEDIA_URL)
urlpatterns += [path('health/', views.health)]
`,
      "blog/urls.py": "from django.urls import path\nfrom . import views\nurlpatterns = [\n    path('posts/<int:pk>/', views.post_detail),\n    url(r'^tags/(\\w+)/?$', views.tag),\n]\n",
      "blog/views.py": "def post_detail(request, pk):\n    pass\n@require_http_methods(['GET', 'POST'])\ndef about(request):\n    pass\n",
      "orphan/urls.py": "urlpatterns = [path('never/', views.never)]\n",
    });
    expect(routes(found)).toEqual([
      "GET /api/posts/{pk}/", "GET /api/tags/{arg1}/", "GET /pages/about/", "POST /pages/about/", "GET /archive/{year}/", "GET /", "GET /health/",
    ]);
    expect([found[0].handler, found[0].folder, found[0].sourceFile]).toEqual(["views.post_detail", ["Api"], "blog/urls.py"]);
  });

  it("serves each class-based view at its URL pattern with the methods it defines, and no view at a path made from its class name", async () => {
    const found = await scan({
      "urls.py": `from django.urls import path
from api import views
urlpatterns = [
    path('login/', views.LoginAPI.as_view()),
    path('users/', views.UserList.as_view()),
    path('users/<int:pk>/', views.UserDetail.as_view()),
    path('me/', views.Me.as_view()),
    path('docs/', SpectacularSwaggerView.as_view()),
    path('token/', views.Token.as_view()),
]
`,
      "api/views.py": `class BaseApi(APIView):
    def get(self, request):
        pass
class LoginAPI(APIView):
    def post(self, request):
        pass
class UserList(generics.ListCreateAPIView):
    serializer_class = UserSerializer
class UserDetail(generics.RetrieveUpdateDestroyAPIView):
    pass
class Me(BaseApi):
    def patch(self, request):
        pass
class Token(ObtainAuthToken):
    pass
class Unused(APIView):
    def get(self, request):
        pass
`,
    });
    expect(routes(found)).toEqual([
      "POST /login/", "GET /users/", "POST /users/", "GET /users/{pk}/", "PUT /users/{pk}/", "PATCH /users/{pk}/", "DELETE /users/{pk}/", "GET /me/", "PATCH /me/", "GET /docs/", "POST /token/",
    ]);
    expect(found[0].handler).toBe("LoginAPI.post");
  });

  it("serves router registrations with the actions each ViewSet has, its extra actions and the router's root", async () => {
    const found = await scan({
      "urls.py": `from rest_framework.routers import DefaultRouter, SimpleRouter
from recipes import views
router = DefaultRouter()
router.register('recipes', views.RecipeViewSet)
router.register(r'tags', views.TagViewSet, basename='tag')
plain = SimpleRouter(trailing_slash=False)
plain.register('users', views.UserViewSet)
urlpatterns = [path('api/', include(router.urls))]
urlpatterns += plain.urls
`,
      "recipes/serializers.py": "class RecipeSerializer(serializers.ModelSerializer):\n    title = serializers.CharField(max_length=10)\n",
      "recipes/views.py": `class RecipeViewSet(viewsets.ModelViewSet):
    serializer_class = RecipeSerializer
    @action(methods=['POST'], detail=True, url_path='upload-image')
    def upload_image(self, request, pk=None):
        pass
    @action(detail=False)
    def recent(self, request):
        pass
class BaseAttr(viewsets.GenericViewSet, mixins.ListModelMixin):
    pass
class TagViewSet(BaseAttr, mixins.CreateModelMixin):
    lookup_field = 'slug'
class UserViewSet(viewsets.ReadOnlyModelViewSet):
    lookup_url_kwarg = 'username'
`,
    });
    expect(routes(found)).toEqual([
      "GET /api/",
      "GET /api/recipes/", "POST /api/recipes/", "GET /api/recipes/recent/",
      "GET /api/recipes/{pk}/", "PUT /api/recipes/{pk}/", "PATCH /api/recipes/{pk}/", "DELETE /api/recipes/{pk}/", "POST /api/recipes/{pk}/upload-image/",
      "GET /api/tags/", "POST /api/tags/",
      "GET /users", "GET /users/{username}",
    ]);
    const create = found[2];
    expect([create.handler, create.tags, create.folder, create.requestBody?.schema, create.responses]).toEqual(["RecipeViewSet.create", ["RecipeViewSet"], ["Recipe"], { title: "" }, [{ statusCode: 201 }]]);
  });

  it("decides each route's authentication from its view's permission and authentication classes", async () => {
    const found = await scan({
      "settings.py": "REST_FRAMEWORK = {'DEFAULT_AUTHENTICATION_CLASSES': ['rest_framework.authentication.TokenAuthentication'], 'DEFAULT_PERMISSION_CLASSES': ['rest_framework.permissions.IsAuthenticated']}\n",
      "urls.py": "import views\nurlpatterns = [\n    path('register/', views.Register.as_view()),\n    path('posts/', views.Posts.as_view()),\n    path('me/', views.Me.as_view()),\n    path('ping/', views.ping),\n]\n",
      "views.py": `class ApiAuthMixin:
    authentication_classes = (SessionAuthentication,)
    permission_classes = (IsAuthenticated,)
class Register(APIView):
    permission_classes = [AllowAny]
    def post(self, request):
        pass
class Posts(APIView):
    permission_classes = [IsAuthenticatedOrReadOnly]
    def get(self, request):
        pass
    def post(self, request):
        pass
class Me(ApiAuthMixin, APIView):
    def get(self, request):
        pass
@api_view(['GET'])
@permission_classes([AllowAny])
def ping(request):
    pass
`,
    });
    const auth = Object.fromEntries(found.map((route) => [`${route.method} ${route.path}`, route.authentication && [route.authentication.type, route.authentication.scheme]]));
    expect(auth).toEqual({ "POST /register/": undefined, "GET /posts/": undefined, "POST /posts/": ["bearer", "Token"], "GET /me/": ["session", undefined], "GET /ping/": undefined });
  });

  it("reads a URL module that does not parse as text, with a placeholder for its include()", async () => {
    const found = await scan({ "urls.py": "urlpatterns = [path('docs/', include('docs.urls'), path('users/<int:pk>/', views.user)\n" });
    expect(found.map((route) => [route.method, route.path, route.handler, route.warnings])).toEqual([
      ["GET", "/users/{pk}/", "views.user", []],
      ["GET", "/docs/", "include", [INCLUDE_WARNING]],
    ]);
  });
});

describe("the hand-written scans", () => {
  // Each gives what the pattern it replaces gives on short texts, where that pattern's backtracking costs nothing.
  const inputs = ["/a/<int:id>/<name>", "<>", "<a:>", "<<a>", "<:b>", "x<a:b:c>y", "{id}", "{a:}", "{:b}", "{{x}}", "{a:b}{c}", "{a", "<a", "/u/{id}/<uuid:id>"];

  it.each(inputs)("finds the placeholders of %j as the patterns do", (text) => {
    const angles = [...text.matchAll(/<(?:([^:>]+):)?([^>]+)>/g)].map((match) => [match.index, match[2], match[1]]);
    const braces = [...text.matchAll(/\{([^}:]+)(?::([^}]+))?\}/g)].map((match) => [match.index, match[1], match[2]]);
    expect(anglePlaceholders(text).map((found) => [found.start, found.name, found.converter])).toEqual(angles);
    expect(bracePlaceholders(text).map((found) => [found.start, found.name, found.converter])).toEqual(braces);
  });

  it.each([
    "@app.route('/a')", "@app.route( '/a' , methods = ['POST', \"PUT\"] )", "@app.route('/a', methods=[])", "@app.route('/a', endpoint='x')", "@app.route('')", "@app.route('/a', methods=['GET']",
  ])("reads the route arguments of %j as the pattern does", (text) => {
    const match = /@(\w+)\.route\s*\(\s*["']([^"']+)["'](?:\s*,\s*methods\s*=\s*\[([^\]]+)\])?\s*\)/.exec(text);
    const found = readRouteArguments(text, text.indexOf(".route") + ".route".length);
    expect(found ? [found.rule, found.methods] : null).toEqual(match && [match[2], match[3]]);
  });
});
