/*
 * Fills a font request and wraps the registry's font in a CFont; null when the registry gives
 * none.
 */
#include "engine/gfx/Fonts.h"

#include "platform/display/GdiTypes.h"

#include <algorithm>
#include <cstring>
#include <new>

CFont* CreateFontFromHeight(int32_t height, const std::string& faceName)
{
    LOGFONT request;
    request.lfHeight = height;
    request.lfCharSet = DEFAULT_CHARSET;
    // At most one byte less than the field is copied, leaving its last byte untouched.
    const size_t n = std::min(faceName.size(), sizeof(request.lfFaceName) - 1);
    std::memcpy(request.lfFaceName, faceName.data(), n);
    std::unique_ptr<Font> font = FontRegistry::Instance().CreateFont(request);
    if (!font)
        return nullptr;
    return new (std::nothrow) CFont(std::move(font));
}
