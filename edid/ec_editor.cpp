/*
 * Keeps the installed editor factory in a function-local static; ECCreateEditor calls it if set,
 * else null.
 */
#include "edid/ec_editor.h"

namespace {

ECEditorFactory &Factory()
{
    static ECEditorFactory factory;
    return factory;
}

} // namespace

void ECSetEditorFactory(ECEditorFactory factory)
{
    Factory() = std::move(factory);
}

std::unique_ptr<ECEditor> ECCreateEditor()
{
    return Factory() ? Factory()() : nullptr;
}
