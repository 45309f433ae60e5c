// png_libpng.cpp (posix) -- reading and writing PNG files through libpng.
//
// libpng reports errors by longjmp. The functions that call setjmp create no C++ objects
// of their own; everything they fill lives in their callers.
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "files.h"
#include "image_files.h"

namespace quorvel::qvhost::platform {
namespace {

// Converts between PNG data and an Image in both directions. Reading opens the path, lets
// read_with decode into a local Image and moves it to the caller only after the whole file has
// decoded. Writing prepares row pointers and a palette copy, lets write_with collect the encoded
// bytes in a vector, and only then passes them on. Both directions give libpng an ErrorText as
// error pointer: on_error stores the message there and jumps back to the setjmp in read_with or
// write_with, which then return false. The public functions destroy the libpng structs and turn
// the stored text into the error string.
struct ErrorText {
    char text[200] = {};
};

// snprintf cuts a long message to 199 characters and the terminator. libpng does not allow an
// error handler to return, so this one has to end in the jump.
void on_error(png_structp png, png_const_charp message)
{
    auto* e = static_cast<ErrorText*>(png_get_error_ptr(png));
    std::snprintf(e->text, sizeof e->text, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, so a file that libpng only warns about still decodes and nothing is
// printed.
void on_warning(png_structp, png_const_charp) {}

bool read_with(png_structp png, png_infop info, std::FILE* f, Image& out, std::vector<png_bytep>& rows)
{
    // A later png_error comes back to this line with a nonzero value. By then out and rows may be
    // half filled; read_image discards both.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, f);
    // The limits must be set before png_read_info, which checks the header's sides against them.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int depth = png_get_bit_depth(png, info);
    const int colour = png_get_color_type(png, info);
    // The product is taken in 64 bits because in 32 bits 65536 x 65536 would wrap to 0 and pass.
    if (std::uint64_t{width} * height > kMaxImagePixels)
        png_error(png, "image larger than the host takes");
    out.width = static_cast<std::int32_t>(width);
    out.height = static_cast<std::int32_t>(height);
    out.indexed = colour == PNG_COLOR_TYPE_PALETTE;
    out.palette.clear();
    if (out.indexed) {
        png_colorp plte = nullptr;
        int n = 0;
        if (png_get_PLTE(png, info, &plte, &n) == 0)
            png_error(png, "palette image without a palette");
        for (int i = 0; i < n; ++i)
            out.palette.push_back({plte[i].red, plte[i].green, plte[i].blue});
        png_bytep trans = nullptr;
        int trans_count = 0;
        // A tRNS chunk may have fewer entries than the palette, so alpha can end up shorter than
        // palette.
        if (png_get_tRNS(png, info, &trans, &trans_count, nullptr) != 0 && trans != nullptr)
            out.alpha.assign(trans, trans + trans_count);
        // Unpacks 1, 2 and 4 bit indices to a byte each without scaling them: index 3 stays 3.
        png_set_packing(png);
    } else {
        // Together these requests bring every other layout to three 8-bit channels. A 16-bit gray
        // pixel with alpha takes 4 bytes in the file; one gray byte is left of it, repeated to 3.
        if (depth == 16)
            png_set_strip_16(png);
        if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        if ((colour & PNG_COLOR_MASK_ALPHA) != 0)
            png_set_strip_alpha(png);
        if ((colour & PNG_COLOR_MASK_COLOR) == 0)
            png_set_gray_to_rgb(png);
    }
    // This and the transforms above must be requested before png_read_update_info, which works out
    // the row size compared below.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row_bytes = std::size_t{width} * static_cast<std::size_t>(out.bytes_per_pixel());
    // libpng writes this many bytes to each row pointer, so a larger row than the buffer's would
    // run into the next one or past the end.
    if (png_get_rowbytes(png, info) != row_bytes)
        png_error(png, "unexpected row layout");
    try {
        out.pixels.assign(row_bytes * height, 0);
        rows.resize(height);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
    // The pointers lead into out.pixels, which must not be resized before the image is read.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = out.pixels.data() + y * row_bytes;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    return true;
}

// libpng hands the file's bytes over as it makes them.
void append_bytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    try {
        out->insert(out->end(), data, data + length);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

// The bytes go to memory, so nothing needs flushing. With a null pointer instead, libpng would use
// its default flush, which takes the io pointer for a FILE.
void flush_nothing(png_structp) {}

bool write_with(png_structp png, png_infop info, std::vector<std::uint8_t>& out, const Image& image,
                std::vector<png_bytep>& rows, std::vector<png_color>& plte)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &out, append_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.indexed)
        png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
    // PNG allows no more tRNS entries than colours, so longer alpha is cut: 256 values with 16
    // colours write 16.
    if (image.indexed && !image.alpha.empty())
        png_set_tRNS(png, info, image.alpha.data(),
                     static_cast<int>(std::min(image.alpha.size(), image.palette.size())), nullptr);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}

}  // namespace

bool read_image(const std::string& path, Image& out, std::string& error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    ErrorText text;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &text, on_error, on_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<png_bytep> rows;
    Image img;
    const bool ok = info != nullptr && read_with(png, info, f, img, rows);
    // Runs after success and failure alike. libpng accepts null structs here, so a failed create
    // needs no branch of its own.
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    if (!ok) {
        error = text.text[0] != '\0' ? text.text : "cannot read it as PNG";
        return false;
    }
    out = std::move(img);
    return true;
}

bool png_bytes(const Image& image, std::vector<std::uint8_t>& out, std::string& error)
{
    std::vector<png_bytep> rows;
    const std::size_t row_bytes = static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.bytes_per_pixel());
    // write_with reads row_bytes bytes through each pointer, so image.pixels must hold height x
    // row_bytes bytes and stay unchanged until it returns.
    for (std::int32_t y = 0; y < image.height; ++y)
        rows.push_back(const_cast<png_bytep>(image.pixels.data() + static_cast<std::size_t>(y) * row_bytes));
    std::vector<png_color> plte;
    for (const Rgb& c : image.palette)
        plte.push_back({c.r, c.g, c.b});
    ErrorText text;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &text, on_error, on_warning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    std::vector<std::uint8_t> bytes;
    const bool ok = info != nullptr && write_with(png, info, bytes, image, rows, plte);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        error = text.text[0] != '\0' ? text.text : "libpng failed";
        return false;
    }
    out = std::move(bytes);
    return true;
}

bool write_png(const std::string& path, const Image& image, std::string& error)
{
    std::vector<std::uint8_t> bytes;
    // The file is touched only after encoding has succeeded, so a failed encode leaves an existing
    // file as it was.
    return png_bytes(image, bytes, error) && write_file(path, bytes, error);
}

}  // namespace quorvel::qvhost::platform
