/*
 * Maps the page's dialog kinds to fixed button layouts, and the user's choice back to the answer
 * the page gets. Button index 0 means OK in both directions.
 */
#include "web/ScriptDialog.h"

namespace halvio::web {

ScriptDialogLayout layoutFor(ScriptDialogKind kind, std::string message,
                             std::optional<std::string> defaultText) {
    switch (kind) {
    case ScriptDialogKind::Alert:
        return {std::move(message), {"OK"}, std::nullopt};
    case ScriptDialogKind::Confirm:
        return {std::move(message), {"OK", "Cancel"}, std::nullopt};
    case ScriptDialogKind::Prompt:
        return {std::move(message), {"OK", "Cancel"}, defaultText.value_or("")};
    }
    return {std::move(message), {"OK"}, std::nullopt};
}

ScriptDialogAnswer answerFor(ScriptDialogKind kind, std::optional<std::size_t> chosen,
                             std::string fieldText) {
    // An empty optional is unequal to 0, so closing the dialog counts as not choosing OK.
    const bool first = chosen == 0u;
    if (kind == ScriptDialogKind::Prompt && first)
        return {true, std::move(fieldText)};
    return {kind != ScriptDialogKind::Alert && first, std::nullopt};
}

} // namespace halvio::web
