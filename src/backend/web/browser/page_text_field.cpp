#include "backend/web/browser/page_text_field.h"

#include "backend/text_entry/text_field_keyboard.h"

#include <emscripten.h>

#include <cstdlib>

namespace vorla::web {
namespace {

// The box and its listeners are made once. Its keys stop at the box, so SDL's own keyboard
// listener on the window never sees them (no key counts twice, Escape never quits). The box
// is out of sight but focusable; its 16 px type keeps phones from zooming into it. (No comments
// and no destructuring inside EM_JS: its code becomes one line, and the web build's
// toolchain mangles `[a, b]` bindings.)
EM_JS(void, vorla_text_box_show, (const char* text), {
    let box = document.getElementById("vorla-text-box");
    if (!box) {
        box = document.createElement("input");
        box.id = "vorla-text-box";
        box.type = "text";
        const attributes = {autocomplete: "off", autocorrect: "off", autocapitalize: "off", spellcheck: "false",
                            enterkeyhint: "done", "aria-label": "Name"};
        for (const name in attributes) box.setAttribute(name, attributes[name]);
        box.style.cssText = "position:fixed;left:0;top:0;width:1px;height:1px;opacity:0;border:0;padding:0;" +
                            "font-size:16px;caret-color:transparent;pointer-events:none";
        const state = {shown: false, changed: false, done: false, canceled: false};
        Module.vorlaTextBox = state;
        box.addEventListener("input", () => { state.changed = true; });
        const stop = (event) => {
            event.stopPropagation();
            if (event.type !== "keydown") return;
            if (event.key === "Enter") { state.done = true; event.preventDefault(); }
            if (event.key === "Escape") { state.canceled = true; event.preventDefault(); }
        };
        for (const type of ["keydown", "keypress", "keyup"]) box.addEventListener(type, stop);
        const refocus = () => { if (state.shown) box.focus({preventScroll: true}); };
        Module.canvas.addEventListener("touchend", refocus);
        Module.canvas.addEventListener("mouseup", refocus);
        document.body.appendChild(box);
    }
    const state = Module.vorlaTextBox;
    Object.assign(state, {shown: true, changed: false, done: false, canceled: false});
    box.value = UTF8ToString(text);
    box.style.display = "block";
    box.focus({preventScroll: true});
});

EM_JS(void, vorla_text_box_hide, (), {
    const box = document.getElementById("vorla-text-box");
    if (!box) return;
    Module.vorlaTextBox.shown = false;
    box.blur();
    box.style.display = "none";
});

EM_JS(void, vorla_text_box_set, (const char* text), {
    document.getElementById("vorla-text-box").value = UTF8ToString(text);
});

// What happened in the box since the last call: 1 its text changed, 2 Enter, 4 Escape.
EM_JS(int, vorla_text_box_events, (), {
    const state = Module.vorlaTextBox;
    const events = (state.changed ? 1 : 0) | (state.done ? 2 : 0) | (state.canceled ? 4 : 0);
    state.changed = state.done = state.canceled = false;
    return events;
});

EM_JS(char*, vorla_text_box_text, (), {
    const text = document.getElementById("vorla-text-box").value;
    const size = lengthBytesUTF8(text) + 1;
    const copy = _malloc(size);
    stringToUTF8(text, copy, size);
    return copy;
});

std::string box_text() {
    char* text = vorla_text_box_text();
    std::string copy(text);
    free(text);
    return copy;
}

} // namespace

PageTextField::PageTextField(text_entry::TextFieldKeyboard& keyboard) : keyboard_(keyboard) {}

PageTextField::~PageTextField() {
    if (shown_) vorla_text_box_hide();
}

void PageTextField::update() {
    if (keyboard_.is_open() != shown_) {
        shown_ = keyboard_.is_open();
        mirrored_ = keyboard_.text();
        shown_ ? vorla_text_box_show(mirrored_.c_str()) : vorla_text_box_hide();
    }
    if (!shown_) return;
    take_typing();
    if (!keyboard_.is_open()) {
        shown_ = false;
        vorla_text_box_hide();
    } else if (keyboard_.text() != mirrored_) {
        // The field kept less than the box holds (its limit, a control character), or a new
        // entry opened: the box shows what the field holds.
        mirrored_ = keyboard_.text();
        vorla_text_box_set(mirrored_.c_str());
    }
}

void PageTextField::take_typing() {
    const int events = vorla_text_box_events();
    if (events & 1) {
        mirrored_ = box_text();
        keyboard_.replace(mirrored_);
    }
    if (events & 2) keyboard_.enter();
    else if (events & 4) keyboard_.escape();
}

} // namespace vorla::web
