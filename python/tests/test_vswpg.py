"""The Python module on libvswpgconv.so: facts, conversion from and to paths and bytes, pixels that
numpy wraps, and failures as vswpg.Error with wpgconv's words. Run by ctest (tests/python.cmake)
with VSWPG_CONV_LIBRARY naming the library of the build."""

import os
import struct
import threading

import pytest

import vswpg

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
SAMPLE = os.path.join(ROOT, "samples", "sample.wpg")
BITMAP = os.path.join(ROOT, "samples", "bitmap.wpg")


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", data[16:24])


def read(path):
    with open(path, "rb") as f:
        return f.read()


def test_info_gives_the_facts_of_info_json():
    facts = vswpg.info(SAMPLE)
    assert facts["pages"] == 1
    assert facts["level"] == 1
    assert facts["section"] == "vector"
    assert facts["frame"] == {"left": 0, "top": 3600, "right": 4800, "bottom": 0}
    assert vswpg.info(read(BITMAP))["bitmap"] == {"width": 16, "height": 8, "bitsPerPixel": 8}


def test_convert_to_a_256_pixel_wide_png(tmp_path):
    out = tmp_path / "x.png"
    assert vswpg.convert(SAMPLE, out, width=256) is None
    assert png_size(out.read_bytes()) == (256, 192)


@pytest.mark.parametrize("source", [SAMPLE, read(SAMPLE), bytearray(read(SAMPLE))])
def test_bytes_in_and_out(source, tmp_path):
    png = vswpg.convert(source, None, format="png", scale=0.5)
    assert png_size(png) == (192, 144)
    svg = vswpg.convert(source, None, format="svg")
    assert svg.startswith(b"<?xml") and b"<svg" in svg
    pdf = vswpg.convert(source, None, format="pdf", dpi=300)
    assert pdf.startswith(b"%PDF-")
    # The file holds the same bytes as memory.
    vswpg.convert(source, tmp_path / "same.png", scale=0.5)
    assert (tmp_path / "same.png").read_bytes() == png


@pytest.mark.parametrize(
    "call, status, words",
    [
        (lambda: vswpg.info(b"nope"), "no picture", "-: too short to be a WPG picture (4 bytes)"),
        (lambda: vswpg.convert(SAMPLE, None, format="png", scale=0), "usage",
         "--scale needs a number above 0 and at most 100, not '0'"),
        (lambda: vswpg.convert(SAMPLE, None, format="svg", page=2), "no such page", SAMPLE + ": "),
        (lambda: vswpg.convert(SAMPLE, None, format="png", max_pixels=10), "bound", "--max-pixels"),
        (lambda: vswpg.convert(SAMPLE, None), "usage", "format"),
        (lambda: vswpg.convert(SAMPLE, None, colour="red"), "usage", "unknown option 'colour'"),
        (lambda: vswpg.render("/nonexistent.wpg"), "unreadable",
         "/nonexistent.wpg: cannot open the file: No such file or directory"),
    ],
)
def test_errors_raise_with_wpgconvs_words(call, status, words):
    with pytest.raises(vswpg.Error) as caught:
        call()
    assert caught.value.status_name == status
    assert words in str(caught.value)
    assert caught.value.exit_status == (2 if status == "usage" else 1)
    assert isinstance(caught.value, Exception)


def test_a_failed_conversion_leaves_the_file_as_it_was(tmp_path):
    out = tmp_path / "kept.png"
    out.write_bytes(b"mine")
    with pytest.raises(vswpg.Error):
        vswpg.convert(SAMPLE, out, max_pixels=10)
    assert out.read_bytes() == b"mine"
    assert os.listdir(tmp_path) == ["kept.png"]


def test_a_cut_picture_converts_with_a_warning():
    with pytest.warns(vswpg.Warning, match="the file ends before the picture does"):
        svg = vswpg.convert(read(SAMPLE)[:140], None, format="svg")
    assert b"<svg" in svg


def test_pixels_are_rgba_rows_top_down():
    pixels = vswpg.render(SAMPLE, width=256, background="none")
    assert (pixels.width, pixels.height, pixels.stride) == (256, 192, 1024)
    view = pixels.buffer
    assert view.shape == (192, 256, 4) and view.nbytes == 256 * 192 * 4
    assert view[0, 0, 3] == 0  # the ground is transparent
    assert tuple(view[100, 100, c] for c in range(4)) == (250, 210, 40, 255)  # inside the house
    # The caption is at the foot, in blue; the sun at the top right.
    blue = [y for y in range(192) if any(view[y, x, 2] > 150 and view[y, x, 0] < 120 and view[y, x, 3] == 255
                                         for x in range(256))]
    assert blue and min(blue) > 150
    sun = [y for y in range(192) if view[y, 200, 3] == 255 and view[y, 200, 0] > 200 and view[y, 200, 2] < 100]
    assert sun and max(sun) < 80


def test_numpy_wraps_the_pixels():
    numpy = pytest.importorskip("numpy")
    pixels = vswpg.render(BITMAP, scale=2)
    array = numpy.asarray(pixels)
    assert array.shape == (16, 32, 4) and array.dtype == numpy.uint8
    flat = numpy.frombuffer(pixels.buffer, dtype=numpy.uint8)
    assert flat.size == 16 * 32 * 4
    assert (array[..., 3] == 255).all()
    # Each bitmap pixel is 2 x 2 output pixels.
    assert (array[0::2, 0::2] == array[1::2, 1::2]).all()


def test_threads_convert_at_the_same_time():
    alone = vswpg.convert(SAMPLE, None, format="png")
    results = [None] * 8

    def work(i):
        results[i] = vswpg.convert(read(SAMPLE) if i % 2 else SAMPLE, None, format="png")

    threads = [threading.Thread(target=work, args=(i,)) for i in range(len(results))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert results == [alone] * len(results)
