/* SorrelIcon: the widget set's drawn icons for the buttons of a role
 * (transport, record, MIDI panic, metronome, nudge). render_icon fits the
 * SorrelButton icon callback; its data is the Icon value. GUI thread
 * only (cairo drawing). */
#pragma once

#include <cstdint>

#include <cairo.h>

namespace SorrelWidgets {
namespace SorrelIcon {

enum Icon {
	TransportStop,
	TransportPlay,
	TransportLoop,
	TransportStart,
	TransportEnd,
	RecButton,
	TransportPanic,
	TransportMetronom,
	NudgeLeft,
	NudgeRight,
	MidiInput,
	/* a strip's hide button, and stepping to the previous/next one */
	CloseCross,
	ScrollLeft,
	ScrollRight,
	/* the record button of a track that records in tape mode */
	RecTapeMode,
	/* a strip's width toggle: arrows out to both sides */
	StripWidth,
	/* a plug-in editor's bar: presets, reset, bypass, pins, latency */
	PresetAdd,
	PresetSave,
	PresetDelete,
	PresetBrowse,
	ParamReset,
	PluginBypass,
	PluginPinout,
	PluginLatency,
	/* one past the last */
	IconCount,
};

/* draws the icon centred in a w x h area in the colour fg (RGBA) */
void render (cairo_t*, Icon, int w, int h, uint32_t fg);

/* for SorrelButton::set_icon: data is the Icon */
void render_icon (cairo_t*, int w, int h, uint32_t fg, void* data);
inline void*
icon_data (Icon i)
{
	return reinterpret_cast<void*> ((intptr_t) i);
}

} // namespace SorrelIcon
} // namespace SorrelWidgets
