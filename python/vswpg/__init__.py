"""WPG pictures in Python: their facts, their conversion to SVG, PNG or PDF, and their pixels.

    >>> import vswpg
    >>> vswpg.info("samples/sample.wpg")["pages"]
    1
    >>> vswpg.convert("samples/sample.wpg", "x.png", width=256)
    >>> png = vswpg.convert(open("samples/sample.wpg", "rb").read(), None, format="png")
    >>> pixels = vswpg.render("samples/sample.wpg", width=256)   # numpy.asarray(pixels): (h, w, 4)

A source is a path (str, bytes or os.PathLike) or the picture's bytes (bytes, bytearray,
memoryview). The options are those of `wpgconv convert`, by the same names (an underscore for a
dash: max_pixels=...): format, scale, dpi, width, height, background, page, type, strict,
compression, max_output, max_pixels, max_pages, max_bitmap_pixels, max_elements, and threads.
A failure raises vswpg.Error with the message wpgconv prints and its status; a picture whose
file ends before the picture does is converted with a vswpg.Warning.

The module is a layer of ctypes over libvswpgconv.so (include/vswpg/convert.h): it is found
through VSWPG_CONV_LIBRARY when set, else where `make install` put it, else by the system's
loader. The calls release the interpreter's lock, so threads convert pictures at the same time.
"""

import ctypes
import json
import os
import warnings

__all__ = ["Error", "Warning", "Pixels", "info", "convert", "render", "library_version"]


class Error(Exception):
    """A picture that could not be read, converted or written, or a wrong request.

    str(error) is wpgconv's line without its leading "wpgconv: "; status is the number of the C
    interface (vswpg_status), status_name its name, exit_status what wpgconv exits with."""

    def __init__(self, message, status, status_name, exit_status):
        super().__init__(message)
        self.message = message
        self.status = status
        self.status_name = status_name
        self.exit_status = exit_status


class Warning(UserWarning):  # noqa: A001 - the module's own category, vswpg.Warning
    """The picture was converted, but its file ends before the picture does."""


def _load():
    candidates = []
    if os.environ.get("VSWPG_CONV_LIBRARY"):
        candidates.append(os.environ["VSWPG_CONV_LIBRARY"])
    try:
        from ._library import LIBRARY  # written by `make install`

        candidates.append(LIBRARY)
    except ImportError:
        pass
    candidates.append("libvswpgconv.so.0")
    reasons = []
    for candidate in candidates:
        try:
            return ctypes.CDLL(candidate)
        except OSError as error:
            reasons.append(str(error))
    raise ImportError("vswpg: cannot load libvswpgconv.so.0 (" + "; ".join(reasons) + ")")


_lib = _load()
_c = ctypes
_picture = _c.c_void_p
_options = _c.c_void_p
for _name, _result, _args in [
    ("vswpg_version", _c.c_char_p, []),
    ("vswpg_status_name", _c.c_char_p, [_c.c_int]),
    ("vswpg_exit_status", _c.c_int, [_c.c_int]),
    ("vswpg_options_new", _options, []),
    ("vswpg_options_free", None, [_options]),
    ("vswpg_options_set", _c.c_int, [_options, _c.c_char_p, _c.c_char_p]),
    ("vswpg_options_error", _c.c_char_p, [_options]),
    ("vswpg_open_file", _picture, [_c.c_char_p]),
    ("vswpg_open_memory", _picture, [_c.c_void_p, _c.c_size_t, _c.c_char_p]),
    ("vswpg_close", None, [_picture]),
    ("vswpg_status_of", _c.c_int, [_picture]),
    ("vswpg_message", _c.c_char_p, [_picture]),
    ("vswpg_info_json", _c.c_char_p, [_picture]),
    ("vswpg_convert_to_memory", _c.c_int,
     [_picture, _options, _c.POINTER(_c.c_void_p), _c.POINTER(_c.c_size_t)]),
    ("vswpg_convert_to_file", _c.c_int, [_picture, _options, _c.c_char_p]),
    ("vswpg_render_rgba", _c.c_int,
     [_picture, _options, _c.POINTER(_c.c_void_p), _c.POINTER(_c.c_uint32), _c.POINTER(_c.c_uint32),
      _c.POINTER(_c.c_size_t)]),
    ("vswpg_free", None, [_c.c_void_p]),
]:
    _function = getattr(_lib, _name)
    _function.restype = _result
    _function.argtypes = _args

_OK, _PARTIAL, _USAGE = 0, 1, 12


def library_version():
    """The version of the libvswpgconv.so in use, "MAJOR.MINOR.PATCH"."""
    return _lib.vswpg_version().decode()


def _text(raw):
    return raw.decode("utf-8", "replace") if raw else ""


def _error(message, status):
    return Error(message, status, _text(_lib.vswpg_status_name(status)), _lib.vswpg_exit_status(status))


class _Handle:
    """A handle of the C library, freed by close() or at the end of a with block."""

    handle = None

    def _free(self, handle):
        raise NotImplementedError

    def close(self):
        if self.handle:
            self._free(self.handle)
            self.handle = None

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()


class _Options(_Handle):
    def _free(self, handle):
        _lib.vswpg_options_free(handle)

    def __init__(self, options):
        self.handle = _lib.vswpg_options_new()
        if not self.handle:
            raise MemoryError("vswpg: out of memory")
        try:
            for name, value in options.items():
                if value is None:
                    continue
                if value is True or value is False:
                    value = "1" if value else "0"
                key = name.replace("_", "-").encode()
                status = _lib.vswpg_options_set(self.handle, key, str(value).encode())
                if status != _OK:
                    raise _error(_text(_lib.vswpg_options_error(self.handle)) or "out of memory", status)
        except BaseException:
            self.close()
            raise


class _Picture(_Handle):
    def _free(self, handle):
        _lib.vswpg_close(handle)

    def __init__(self, source):
        if isinstance(source, (bytes, bytearray, memoryview)):
            data = bytes(source)
            self._keep = data
            self.handle = _lib.vswpg_open_memory(data, len(data), b"-")
        elif isinstance(source, (str, os.PathLike)):
            self.handle = _lib.vswpg_open_file(os.fsencode(source))
        else:
            raise TypeError("vswpg: a source is a path or the bytes of a picture, not "
                            + type(source).__name__)
        if not self.handle:
            raise MemoryError("vswpg: out of memory")
        status = _lib.vswpg_status_of(self.handle)
        if status != _OK:
            error = _error(_text(_lib.vswpg_message(self.handle)), status)
            self.close()
            raise error

    def check(self, status):
        message = _text(_lib.vswpg_message(self.handle))
        if status == _PARTIAL:
            warnings.warn(message, Warning, stacklevel=3)
        elif status != _OK:
            raise _error(message, status)



def info(source):
    """The facts `wpgconv info --json` gives, as a dict: level, fileType, section, frame or bitmap,
    units, palette, the counts of objects and attributes, pages, ..."""
    with _Picture(source) as picture:
        text = _lib.vswpg_info_json(picture.handle)
        if text is None:
            picture.check(_lib.vswpg_status_of(picture.handle))
        return json.loads(text.decode("utf-8"))


def convert(source, destination=None, **options):
    """Converts source into the file destination (the format from its extension unless format=
    names it; written whole or not at all), or, with destination None, returns the output's bytes
    (format= needed)."""
    with _Picture(source) as picture, _Options(options) as opts:
        if destination is not None:
            picture.check(_lib.vswpg_convert_to_file(picture.handle, opts.handle, os.fsencode(destination)))
            return None
        data = _c.c_void_p()
        size = _c.c_size_t()
        status = _lib.vswpg_convert_to_memory(picture.handle, opts.handle, _c.byref(data), _c.byref(size))
        try:
            picture.check(status)
            return _c.string_at(data.value, size.value) if size.value else b""
        finally:
            _lib.vswpg_free(data)


class Pixels:
    """The pixels of a picture as its PNG holds them: width x height pixels of 4 bytes, R G B A
    (not premultiplied), rows top down, stride bytes apart. It has the buffer protocol through
    memoryview(pixels.buffer) (and memoryview(pixels) from Python 3.12), and numpy.asarray(pixels)
    or numpy.frombuffer(pixels.buffer, numpy.uint8) wraps it without a copy."""

    def __init__(self, data, width, height, stride):
        self._data = data
        self.width = width
        self.height = height
        self.stride = stride

    @property
    def buffer(self):
        """A memoryview of the bytes, shaped (height, width, 4)."""
        return memoryview(self._data).cast("B", (self.height, self.width, 4))

    def __buffer__(self, flags):
        return self.buffer

    def __bytes__(self):
        return bytes(self._data)

    def __len__(self):
        return len(self._data)

    def __array__(self, dtype=None, copy=None):
        import numpy

        array = numpy.frombuffer(self._data, dtype=numpy.uint8).reshape(self.height, self.width, 4)
        return array if dtype is None else array.astype(dtype)

    def __repr__(self):
        return "<vswpg.Pixels %dx%d RGBA>" % (self.width, self.height)


def render(source, **options):
    """The picture's pixels (a Pixels), drawn with the options of convert (format is ignored;
    background="none" gives a transparent ground)."""
    with _Picture(source) as picture, _Options(options) as opts:
        data = _c.c_void_p()
        width, height, stride = _c.c_uint32(), _c.c_uint32(), _c.c_size_t()
        status = _lib.vswpg_render_rgba(picture.handle, opts.handle, _c.byref(data), _c.byref(width),
                                        _c.byref(height), _c.byref(stride))
        try:
            picture.check(status)
            size = stride.value * height.value
            copy = bytearray(size)
            if size:
                _c.memmove((_c.c_char * size).from_buffer(copy), data.value, size)
            return Pixels(copy, width.value, height.value, stride.value)
        finally:
            _lib.vswpg_free(data)
