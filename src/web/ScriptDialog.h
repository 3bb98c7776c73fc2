#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvio::web {

// The page's alert, confirm and prompt as native dialogs with fixed buttons.
enum class ScriptDialogKind { Alert, Confirm, Prompt };

struct ScriptDialogLayout {
    std::string message;
    // In order; the first is the default button.
    std::vector<std::string> buttons;
    // Only for a prompt: the text field's starting text.
    std::optional<std::string> field;
    // The choice to stop the page's further dialogs (see ScriptDialogGuard).
    bool offersStop = false;
};

inline constexpr std::string_view stopDialogsText = "Don\u2019t let this page show more dialogs";

struct ScriptDialogAnswer {
    bool confirmed = false;
    // A prompt's text; nothing (null to the page) unless the first button was chosen.
    std::optional<std::string> text;

    friend bool operator==(const ScriptDialogAnswer&, const ScriptDialogAnswer&) = default;
};

ScriptDialogLayout layoutFor(ScriptDialogKind kind, std::string message,
                             std::optional<std::string> defaultText);

// `chosen`: the index of the button the user chose; nothing when the dialog was closed otherwise.
ScriptDialogAnswer answerFor(ScriptDialogKind kind, std::optional<std::size_t> chosen, std::string fieldText);

} // namespace halvio::web
