# SPDX-License-Identifier: GPL-3.0-or-later
"""A window's picture from an X server, read with Xlib itself (ctypes), as rows of 0xRRGGBB."""

import contextlib
import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("rest", ctypes.c_byte * 256)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong,
                                      ctypes.POINTER(_XWindowAttributes)]
_x11.XDestroyImage = None  # a macro in Xlib; the image's own function is called instead
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]

# An error (a window not mapped yet, or gone) makes the call fail instead of ending the process.
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
_x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
_x11.XSetErrorHandler(ctypes.cast(_ERROR_HANDLER, ctypes.c_void_p))


@contextlib.contextmanager
def _connection(display):
    """A connection of its own to display, closed afterwards; None when it cannot be opened."""
    d = _x11.XOpenDisplay(display.encode())
    try:
        yield d
    finally:
        if d:
            _x11.XCloseDisplay(d)


_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2


def window_size(display, window):
    with _connection(display) as d:
        if not d:
            return None
        a = _XWindowAttributes()
        if not _x11.XGetWindowAttributes(d, window, ctypes.byref(a)):
            return None
        return a.width, a.height


def window_picture(display, window):
    """(width, height, pixels) with pixels a list of rows of 0xRRGGBB; None when unreadable."""
    with _connection(display) as d:
        if not d:
            return None
        a = _XWindowAttributes()
        if not _x11.XGetWindowAttributes(d, window, ctypes.byref(a)):
            return None
        image = _x11.XGetImage(d, window, 0, 0, a.width, a.height, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        im = image.contents
        if im.bits_per_pixel != 32:
            return None
        raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
        rows = []
        for y in range(im.height):
            line = raw[y * im.bytes_per_line: y * im.bytes_per_line + 4 * im.width]
            # Little-endian 32-bit pixels: blue, green, red, unused.
            rows.append([line[i + 2] << 16 | line[i + 1] << 8 | line[i]
                         for i in range(0, len(line), 4)])
        width, height = im.width, im.height
        _x11.XFree(im.data)
        _x11.XFree(image)
        return width, height, rows


class _XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _XClientMessageEvent), ("pad", ctypes.c_long * 24)]


_x11.XInternAtom.restype = ctypes.c_ulong
_x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
_x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                            ctypes.POINTER(_XEvent)]
_CLIENT_MESSAGE = 33


def send_delete_window(display, window):
    """The close button as a window manager delivers it: WM_PROTOCOLS / WM_DELETE_WINDOW."""
    with _connection(display) as d:
        if not d:
            return False
        e = _XEvent()
        e.xclient.type = _CLIENT_MESSAGE
        e.xclient.window = window
        e.xclient.message_type = _x11.XInternAtom(d, b"WM_PROTOCOLS", 0)
        e.xclient.format = 32
        e.xclient.data[0] = _x11.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
        e.xclient.data[1] = 0  # CurrentTime
        _x11.XSendEvent(d, window, 0, 0, ctypes.byref(e))
        _x11.XSync(d, 0)
        return True


_x11.XDefaultRootWindow.restype = ctypes.c_ulong
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]


def root_window(display):
    with _connection(display) as d:
        return _x11.XDefaultRootWindow(d)


_x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                  ctypes.POINTER(ctypes.c_int)]
_x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
_x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                     ctypes.POINTER(ctypes.c_int)]
_x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                        ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XkbKeycodeToKeysym.restype = ctypes.c_ulong
_x11.XkbKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int, ctypes.c_int]


def _keysym_on(display, code):
    with _connection(display) as d:
        return _x11.XkbKeycodeToKeysym(d, code, 0, 0)


def map_keysyms(display, names):
    """{name: keycode}: each keysym put on a key that had none, or None. xdotool sends a keysym
    the map lacks by putting it on a spare key for a moment, which a program that reads the
    changed map late takes for no key at all. Call before any program opens the display, on a
    server that keeps its map when its last client goes (-noreset)."""
    with _connection(display) as d:
        if not d:
            return None
        low, high = ctypes.c_int(), ctypes.c_int()
        _x11.XDisplayKeycodes(d, ctypes.byref(low), ctypes.byref(high))
        count = high.value - low.value + 1
        per = ctypes.c_int()
        table = _x11.XGetKeyboardMapping(d, low.value, count, ctypes.byref(per))
        free = [low.value + k for k in range(count)
                if not any(table[k * per.value + i] for i in range(per.value))]
        _x11.XFree(table)
        mapped = {}
        for name in names:
            keysym = _x11.XStringToKeysym(name.encode())
            # The lowest spare key first, as xdotool takes it: wine gives no character for one
            # high in the range.
            while free and name not in mapped:
                code = free.pop(0)
                _x11.XChangeKeyboardMapping(d, code, 1, (ctypes.c_ulong * 1)(keysym), 1)
                _x11.XSync(d, 0)
                # Only a key that the server's keyboard description names takes it.
                if _keysym_on(display, code) == keysym:
                    mapped[name] = code
                else:
                    _x11.XChangeKeyboardMapping(d, code, 1, (ctypes.c_ulong * 1)(0), 1)
            if name not in mapped:
                return None
        _x11.XSync(d, 0)
        return mapped
