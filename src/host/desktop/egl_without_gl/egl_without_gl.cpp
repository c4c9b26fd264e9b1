// An EGL vendor for GLVND with one display and no GL behind it.
//
// Without a GPU the host draws with cairo and WebKit's web views are set to
// never use hardware acceleration, yet WebKit's web process will not start
// without an EGL display. Mesa's only driver without a GPU links LLVM, so its
// display costs the web process about 30 MB and its relocation at start. GLVND
// loads this library instead (the host names it in the web processes'
// environment): it offers the surfaceless platform, initialises, and has no
// config, so nothing can make a context and every caller falls back to drawing
// without GL, as the settings ask.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <glvnd/libeglabi.h>

#include <cstring>

namespace {

thread_local EGLint last_error = EGL_SUCCESS;

// The one display; only its address matters.
char display_storage;
EGLDisplay const the_display = &display_storage;

// The client extensions, and the platforms GLVND may route to us.
char const* const client_extensions = "EGL_EXT_platform_base EGL_MESA_platform_surfaceless";
char const* const platform_extensions = "EGL_EXT_platform_base EGL_MESA_platform_surfaceless";

EGLBoolean fail(EGLint error)
{
    last_error = error;
    return EGL_FALSE;
}

EGLBoolean succeed()
{
    last_error = EGL_SUCCESS;
    return EGL_TRUE;
}

template<typename T>
T fail_with(EGLint error, T nothing)
{
    last_error = error;
    return nothing;
}

bool is_ours(EGLDisplay display) { return display == the_display; }

EGLBoolean initialize(EGLDisplay display, EGLint* major, EGLint* minor)
{
    if (!is_ours(display))
        return fail(EGL_BAD_DISPLAY);
    if (major)
        *major = 1;
    if (minor)
        *minor = 5;
    return succeed();
}

EGLBoolean terminate(EGLDisplay display) { return is_ours(display) ? succeed() : fail(EGL_BAD_DISPLAY); }

char const* query_string(EGLDisplay display, EGLint name)
{
    if (display == EGL_NO_DISPLAY) {
        if (name == EGL_EXTENSIONS) {
            last_error = EGL_SUCCESS;
            return client_extensions;
        }
        return fail_with<char const*>(EGL_BAD_DISPLAY, nullptr);
    }
    if (!is_ours(display))
        return fail_with<char const*>(EGL_BAD_DISPLAY, nullptr);
    last_error = EGL_SUCCESS;
    switch (name) {
    case EGL_VENDOR:
        return "Korvane (no GL)";
    case EGL_VERSION:
        return "1.5";
    case EGL_CLIENT_APIS:
        return "OpenGL_ES";
    case EGL_EXTENSIONS:
        return "";
    default:
        return fail_with<char const*>(EGL_BAD_PARAMETER, nullptr);
    }
}

EGLint get_error()
{
    auto const error = last_error;
    last_error = EGL_SUCCESS;
    return error;
}

// No configs: asked for any, the answer is none.
EGLBoolean choose_config(EGLDisplay display, EGLint const*, EGLConfig*, EGLint, EGLint* count)
{
    if (!is_ours(display))
        return fail(EGL_BAD_DISPLAY);
    if (!count)
        return fail(EGL_BAD_PARAMETER);
    *count = 0;
    return succeed();
}

EGLBoolean get_configs(EGLDisplay display, EGLConfig*, EGLint, EGLint* count) { return choose_config(display, nullptr, nullptr, 0, count); }

EGLint refusal_for(EGLDisplay display, EGLint otherwise) { return is_ours(display) ? otherwise : EGL_BAD_DISPLAY; }

EGLBoolean get_config_attrib(EGLDisplay display, EGLConfig, EGLint, EGLint*) { return fail(refusal_for(display, EGL_BAD_CONFIG)); }

EGLContext create_context(EGLDisplay display, EGLConfig, EGLContext, EGLint const*) { return fail_with(refusal_for(display, EGL_BAD_CONFIG), EGL_NO_CONTEXT); }
EGLBoolean destroy_context(EGLDisplay display, EGLContext) { return fail(refusal_for(display, EGL_BAD_CONTEXT)); }
EGLBoolean query_context(EGLDisplay display, EGLContext, EGLint, EGLint*) { return fail(refusal_for(display, EGL_BAD_CONTEXT)); }

EGLSurface create_window_surface(EGLDisplay display, EGLConfig, EGLNativeWindowType, EGLint const*) { return fail_with(refusal_for(display, EGL_BAD_CONFIG), EGL_NO_SURFACE); }
EGLSurface create_pixmap_surface(EGLDisplay display, EGLConfig, EGLNativePixmapType, EGLint const*) { return fail_with(refusal_for(display, EGL_BAD_CONFIG), EGL_NO_SURFACE); }
EGLSurface create_pbuffer_surface(EGLDisplay display, EGLConfig, EGLint const*) { return fail_with(refusal_for(display, EGL_BAD_CONFIG), EGL_NO_SURFACE); }
EGLSurface create_pbuffer_from_client_buffer(EGLDisplay display, EGLenum, EGLClientBuffer, EGLConfig, EGLint const*) { return fail_with(refusal_for(display, EGL_BAD_CONFIG), EGL_NO_SURFACE); }
EGLSurface create_platform_window_surface(EGLDisplay display, EGLConfig, void*, EGLAttrib const*) { return fail_with(refusal_for(display, EGL_BAD_CONFIG), EGL_NO_SURFACE); }
EGLSurface create_platform_pixmap_surface(EGLDisplay display, EGLConfig, void*, EGLAttrib const*) { return fail_with(refusal_for(display, EGL_BAD_CONFIG), EGL_NO_SURFACE); }
EGLBoolean destroy_surface(EGLDisplay display, EGLSurface) { return fail(refusal_for(display, EGL_BAD_SURFACE)); }
EGLBoolean query_surface(EGLDisplay display, EGLSurface, EGLint, EGLint*) { return fail(refusal_for(display, EGL_BAD_SURFACE)); }
EGLBoolean surface_attrib(EGLDisplay display, EGLSurface, EGLint, EGLint) { return fail(refusal_for(display, EGL_BAD_SURFACE)); }
EGLBoolean swap_buffers(EGLDisplay display, EGLSurface) { return fail(refusal_for(display, EGL_BAD_SURFACE)); }
EGLBoolean copy_buffers(EGLDisplay display, EGLSurface, EGLNativePixmapType) { return fail(refusal_for(display, EGL_BAD_SURFACE)); }
EGLBoolean bind_tex_image(EGLDisplay display, EGLSurface, EGLint) { return fail(refusal_for(display, EGL_BAD_SURFACE)); }
EGLBoolean swap_interval(EGLDisplay display, EGLint) { return fail(refusal_for(display, EGL_BAD_CONTEXT)); }

// Nothing can be current but nothing, so only a release succeeds.
EGLBoolean make_current(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    if (!is_ours(display))
        return fail(EGL_BAD_DISPLAY);
    if (context == EGL_NO_CONTEXT && draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE)
        return succeed();
    return fail(context == EGL_NO_CONTEXT ? EGL_BAD_MATCH : EGL_BAD_CONTEXT);
}

EGLContext get_current_context() { return EGL_NO_CONTEXT; }
EGLDisplay get_current_display() { return EGL_NO_DISPLAY; }
EGLSurface get_current_surface(EGLint) { return EGL_NO_SURFACE; }

EGLBoolean bind_api(EGLenum api) { return api == EGL_OPENGL_ES_API ? succeed() : fail(EGL_BAD_PARAMETER); }
EGLenum query_api() { return EGL_OPENGL_ES_API; }

// With nothing current there is nothing to wait for.
EGLBoolean wait_gl() { return succeed(); }
EGLBoolean wait_native(EGLint) { return succeed(); }
EGLBoolean wait_client() { return succeed(); }
EGLBoolean release_thread() { return succeed(); }

// Fences and images need a context, so none can be made here.
EGLSync create_sync(EGLDisplay display, EGLenum, EGLAttrib const*) { return fail_with(refusal_for(display, EGL_BAD_MATCH), EGL_NO_SYNC); }
EGLBoolean destroy_sync(EGLDisplay display, EGLSync) { return fail(refusal_for(display, EGL_BAD_PARAMETER)); }
EGLint client_wait_sync(EGLDisplay display, EGLSync, EGLint, EGLTime) { return fail_with<EGLint>(refusal_for(display, EGL_BAD_PARAMETER), EGL_FALSE); }
EGLBoolean wait_sync(EGLDisplay display, EGLSync, EGLint) { return fail(refusal_for(display, EGL_BAD_PARAMETER)); }
EGLBoolean get_sync_attrib(EGLDisplay display, EGLSync, EGLint, EGLAttrib*) { return fail(refusal_for(display, EGL_BAD_PARAMETER)); }
EGLImage create_image(EGLDisplay display, EGLContext, EGLenum, EGLClientBuffer, EGLAttrib const*) { return fail_with(refusal_for(display, EGL_BAD_PARAMETER), EGL_NO_IMAGE); }
EGLBoolean destroy_image(EGLDisplay display, EGLImage) { return fail(refusal_for(display, EGL_BAD_PARAMETER)); }

struct EntryPoint {
    char const* name;
    void* function;
};

template<typename Function>
constexpr EntryPoint entry(char const* name, Function* function)
{
    return { name, reinterpret_cast<void*>(function) };
}

// Every function of EGL 1.5 that GLVND hands on to a vendor.
EntryPoint const entry_points[] = {
    entry("eglBindAPI", bind_api),
    entry("eglBindTexImage", bind_tex_image),
    entry("eglChooseConfig", choose_config),
    entry("eglClientWaitSync", client_wait_sync),
    entry("eglCopyBuffers", copy_buffers),
    entry("eglCreateContext", create_context),
    entry("eglCreateImage", create_image),
    entry("eglCreatePbufferFromClientBuffer", create_pbuffer_from_client_buffer),
    entry("eglCreatePbufferSurface", create_pbuffer_surface),
    entry("eglCreatePixmapSurface", create_pixmap_surface),
    entry("eglCreatePlatformPixmapSurface", create_platform_pixmap_surface),
    entry("eglCreatePlatformWindowSurface", create_platform_window_surface),
    entry("eglCreateSync", create_sync),
    entry("eglCreateWindowSurface", create_window_surface),
    entry("eglDestroyContext", destroy_context),
    entry("eglDestroyImage", destroy_image),
    entry("eglDestroySurface", destroy_surface),
    entry("eglDestroySync", destroy_sync),
    entry("eglGetConfigAttrib", get_config_attrib),
    entry("eglGetConfigs", get_configs),
    entry("eglGetCurrentContext", get_current_context),
    entry("eglGetCurrentDisplay", get_current_display),
    entry("eglGetCurrentSurface", get_current_surface),
    entry("eglGetError", get_error),
    entry("eglGetSyncAttrib", get_sync_attrib),
    entry("eglInitialize", initialize),
    entry("eglMakeCurrent", make_current),
    entry("eglQueryAPI", query_api),
    entry("eglQueryContext", query_context),
    entry("eglQueryString", query_string),
    entry("eglQuerySurface", query_surface),
    entry("eglReleaseTexImage", bind_tex_image),
    entry("eglReleaseThread", release_thread),
    entry("eglSurfaceAttrib", surface_attrib),
    entry("eglSwapBuffers", swap_buffers),
    entry("eglSwapInterval", swap_interval),
    entry("eglTerminate", terminate),
    entry("eglWaitClient", wait_client),
    entry("eglWaitGL", wait_gl),
    entry("eglWaitNative", wait_native),
    entry("eglWaitSync", wait_sync),
};

EGLDisplay get_platform_display(EGLenum platform, void* native_display, EGLAttrib const*)
{
    if (platform == EGL_PLATFORM_SURFACELESS_MESA && native_display == EGL_DEFAULT_DISPLAY)
        return the_display;
    // Any other platform (X11, GBM, a device) is left to no one: no display.
    return EGL_NO_DISPLAY;
}

// GLVND keeps a vendor only if it offers a client API; contexts of it are
// still never made.
EGLBoolean get_supports_api(EGLenum api) { return api == EGL_OPENGL_ES_API; }

char const* get_vendor_string(int name) { return name == __EGL_VENDOR_STRING_PLATFORM_EXTENSIONS ? platform_extensions : nullptr; }

void* get_proc_address(char const* name)
{
    for (auto const& entry : entry_points) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.function;
    }
    return nullptr;
}

// No extension functions to dispatch.
void* get_dispatch_address(char const*) { return nullptr; }
void set_dispatch_index(char const*, int) { }

}

extern "C" __attribute__((visibility("default"))) EGLBoolean __egl_Main(uint32_t version, __EGLapiExports const*, __EGLvendorInfo*, __EGLapiImports* imports)
{
    if (EGL_VENDOR_ABI_GET_MAJOR_VERSION(version) != EGL_VENDOR_ABI_MAJOR_VERSION)
        return EGL_FALSE;
    *imports = {};
    imports->getPlatformDisplay = get_platform_display;
    imports->getSupportsAPI = get_supports_api;
    imports->getVendorString = get_vendor_string;
    imports->getProcAddress = get_proc_address;
    imports->getDispatchAddress = get_dispatch_address;
    imports->setDispatchIndex = set_dispatch_index;
    return EGL_TRUE;
}
