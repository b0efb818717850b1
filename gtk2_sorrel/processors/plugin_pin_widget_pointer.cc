/*
 * Turns mouse events on the diagram into edits of the insert's channel maps. A motion or press
 * finds the element under the pointer, a press selects it or starts a drag, and the release
 * decides whether to connect, disconnect or leave things alone. connect puts the two ends in a
 * fixed order for the handlers, which fetch a map, edit the copy and write it back. _selection,
 * _hover, _drop_target and _detached_end carry the gesture between events. Clicking two partners
 * in turn toggles their connection, while a drag makes or moves one.
 */
#include "processors/plugin_pin_widget.h"

#include <cstdint>

#include "sorrel/plugin_insert.h"

#include "config/i18n.h"

using namespace SORREL;

bool
PluginPinWidget::darea_button_press_event (GdkEventButton* ev)
{
	/* a double or triple click is the toolkit's */
	if (ev->type != GDK_BUTTON_PRESS) {
		return false;
	}
	/* the element under the pointer is the one the last motion found;
	 * a rebuild since then dropped it, as if the pointer had not moved */
	if (!_hover) {
		find_hover (ev->x, ev->y);
	}
	if (ev->button == 1) {
		_detached_end.reset ();
		// With nothing selected the hovered element becomes the selection; a press on empty space
		// clears it, as _hover is null then.
		if (!_selection || !_hover) {
			_selection = _hover;
			_drop_target.reset ();
			if (_selection) {
				start_drag (_selection, ev->x, ev->y);
			} else {
				_diagram.queue_draw ();
			}
		} else if (_hover == _selection) {
			_drop_target.reset ();
			start_drag (_selection, ev->x, ev->y);
		} else if (allowed_pair (*_selection, *_hover)) {
			/* the second click of click-click: connected at the release */
			_drop_target = _hover;
			_diagram.queue_draw ();
		} else {
			_selection = _hover;
			_drop_target.reset ();
			start_drag (_selection, ev->x, ev->y);
		}
	} else if (ev->button == 3) {
		_detached_end.reset ();
		if (_hover != _selection) {
			_selection = _hover;
			_diagram.queue_draw ();
		}
		_drop_target.reset ();
	}
	return true;
}

// A PluginInput or InsertOutput that is already fed is such a loose end: _selection moves to its
// source and _detached_end remembers the pressed pin. Otherwise the pressed element stays selected
// and a new connection is drawn from it. The maps are untouched until the release.
void
PluginPinWidget::start_drag (CtrlElemPtr const& elem, double x, double y)
{
	/* pressing the loose end of a connection picks it up: the far end
	 * stays put and the pressed one follows the pointer (a copy: elem
	 * may be the selection itself) */
	const CtrlElemPtr pressed = elem;
	_detached_end.reset ();
	bool v;
	if (pressed->ctrl_type == PluginInput) {
		const uint32_t i = _input_maps[pressed->instance].get (pressed->data_type, pressed->index, &v);
		CtrlWidget const* c = v ? get_io_ctrl (InsertInput, pressed->data_type, i, 0) : nullptr;
		if (c) {
			_selection = c->elem;
			_detached_end = pressed;
		}
	} else if (pressed->ctrl_type == InsertOutput) {
		bool found = false;
		for (uint32_t n = 0; n < _instance_count && !found; ++n) {
			const uint32_t p = _output_maps[n].get_src (pressed->data_type, pressed->index, &v);
			CtrlWidget const* c = v ? get_io_ctrl (PluginOutput, pressed->data_type, p, n) : nullptr;
			if (c) {
				_selection = c->elem;
				_detached_end = pressed;
				found = true;
			}
		}
		// The thru map is asked only if no instance feeds this output; the 0 is a filler that the
		// !found test below keeps from being used.
		const uint32_t i = found ? 0 : _thru_map.get (pressed->data_type, pressed->index, &v);
		CtrlWidget const* c = !found && v ? get_io_ctrl (InsertInput, pressed->data_type, i, 0) : nullptr;
		if (c) {
			_selection = c->elem;
			_detached_end = pressed;
		}
	}
	_dragging = true;
	_drag_x = x;
	_drag_y = y;
	_diagram.queue_draw ();
}

// Symmetric, so either end may be pressed first. Data types must match, and a plug-in's own pins
// never pair with each other.
bool
PluginPinWidget::allowed_pair (_CtrlElem const& from, _CtrlElem const& to)
{
	if (from.data_type != to.data_type) {
		return false;
	}
	switch (from.ctrl_type) {
	case InsertInput:
		return to.ctrl_type == PluginInput || to.ctrl_type == InsertOutput;
	case PluginInput:
		return to.ctrl_type == InsertInput;
	case PluginOutput:
		return to.ctrl_type == InsertOutput;
	case InsertOutput:
		return to.ctrl_type == PluginOutput || to.ctrl_type == InsertInput;
	}
	return false;
}

// Outside a drag everything may light up. During one the selection itself fails the test, since no
// kind pairs with its own, so _hover empties once the pointer moves over it.
bool
PluginPinWidget::drag_type_matches (CtrlElemPtr const& elem) const
{
	if (!_dragging || !_selection) {
		return true;
	}
	return allowed_pair (*_selection, *elem);
}

// Edges count as inside, and where elements overlap the last lit one in _elements becomes _hover.
// Returns whether a prelight changed, so a motion within one pin needs no redraw.
bool
PluginPinWidget::find_hover (double x, double y)
{
	if (!_positions_valid) {
		_width = _diagram.get_allocation ().get_width ();
		_height = _diagram.get_allocation ().get_height ();
		update_element_pos ();
		_positions_valid = true;
	}
	_hover.reset ();
	bool changed = false;
	for (CtrlWidget& e : _elements) {
		const bool over = x >= e.x && x <= e.x + e.w && y >= e.y && y <= e.y + e.h;
		/* while dragging only a partner the selection can connect to */
		const bool lit = over && drag_type_matches (e.elem);
		changed |= e.prelight != lit;
		e.prelight = lit;
		if (lit) {
			_hover = e.elem;
		}
	}
	return changed;
}

bool
PluginPinWidget::darea_motion_notify_event (GdkEventMotion* ev)
{
	const bool changed = find_hover (ev->x, ev->y);
	if (_dragging) {
		_drag_x = ev->x;
		_drag_y = ev->y;
	}
	if (changed || _dragging) {
		_diagram.queue_draw ();
	}
	return true;
}

bool
PluginPinWidget::darea_button_release_event (GdkEventButton* ev)
{
	// Also the path of a plain click on a connected end: without a motion _hover is still the
	// pressed pin, which stays selected for a second click.
	if (_dragging && _selection && _detached_end && _hover == _detached_end) {
		/* a picked-up connection put back where it was */
		_drop_target.reset ();
		_dragging = false;
		_detached_end.reset ();
		_selection = _hover;
		_diagram.queue_draw ();
		return true;
	}
	if (_dragging && _hover && _hover != _selection) {
		_drop_target = _hover;
	}
	/* the operations below may rebuild the element list */
	const CtrlElemPtr selection = _selection, hover = _hover, drop_target = _drop_target, detached = _detached_end;
	// A drag let go over empty space with button 1 takes none of these branches: the maps keep a
	// picked-up connection, since it is taken off only here, at a valid drop.
	if (hover && hover == drop_target && ev->button == 1) {
		/* a move of a connection is one step: off the old end, on the new */
		config_change (_ ("change pin connections"), [&] () {
			if (detached) {
				handle_disconnect (detached, true);
			}
			connect (selection, drop_target);
		});
		_selection.reset ();
	} else if (hover && hover == selection && ev->button == 3) {
		config_change (_ ("change pin connections"), [&] () { handle_disconnect (selection, false); });
	} else if (!hover && ev->button == 3) {
		_reset_menu.popup (1, ev->time);
	}
	if (_dragging && _hover != _selection) {
		_selection.reset ();
	}
	_drop_target.reset ();
	_dragging = false;
	_detached_end.reset ();
	_diagram.queue_draw ();
	return true;
}

// The handlers expect the plug-in's pin first, or the insert's output for a thru, and the other
// end second, whichever was pressed first.
void
PluginPinWidget::connect (CtrlElemPtr const& from, CtrlElemPtr const& to)
{
	if (!from || !to || !allowed_pair (*from, *to)) {
		return;
	}
	switch (from->ctrl_type) {
	case InsertInput:
		if (to->ctrl_type == PluginInput) {
			handle_input_action (to, from);
		} else {
			handle_thru_action (to, from);
		}
		break;
	case PluginInput:
		handle_input_action (from, to);
		break;
	case PluginOutput:
		handle_output_action (from, to);
		break;
	case InsertOutput:
		if (to->ctrl_type == PluginOutput) {
			handle_output_action (to, from);
		} else {
			handle_thru_action (from, to);
		}
		break;
	}
}

bool
PluginPinWidget::mappable (_CtrlElem const& e)
{
	/* a plug-in has one MIDI pin each way and the insert one MIDI
	 * output; its MIDI inputs (the route's, then the side chain's) feed
	 * them */
	if (e.data_type.symbol () == DataType::AUDIO) {
		return true;
	}
	return e.data_type.symbol () == DataType::MIDI && e.index == 0;
}

// An input may feed several pins, so other pins on it are left alone. The pin itself has one
// source, and a new one replaces it.
void
PluginPinWidget::handle_input_action (CtrlElemPtr const& pin, CtrlElemPtr const& input)
{
	if (!mappable (*pin)) {
		return;
	}
	ChanMapping m = _insert->input_map (pin->instance);
	bool v;
	const uint32_t i = m.get (pin->data_type, pin->index, &v);
	if (v && i == input->index) {
		if (_dragging) {
			/* the drop may just have taken this connection away */
			plugin_reconfigured ();
			return;
		}
		/* the two ends clicked in turn: the connection goes */
		m.unset (pin->data_type, pin->index);
	} else {
		if (v) {
			m.unset (pin->data_type, pin->index);
		}
		m.set (pin->data_type, pin->index, input->index);
	}
	_insert->set_input_map (pin->instance, m);
}

void
PluginPinWidget::handle_output_action (CtrlElemPtr const& pin, CtrlElemPtr const& output)
{
	if (!mappable (*pin)) {
		return;
	}
	const DataType t = pin->data_type;
	ChanMapping m = _insert->output_map (pin->instance);
	bool was;
	const uint32_t o = m.get (t, pin->index, &was);
	if (was && o == output->index) {
		if (_dragging) {
			plugin_reconfigured ();
			return;
		}
		m.unset (t, pin->index);
		_insert->set_output_map (pin->instance, m);
		return;
	}
	/* an output has one source */
	disconnect_other_outputs (pin->instance, t, output->index);
	disconnect_other_thru (t, output->index);
	m = _insert->output_map (pin->instance);
	if (was) {
		m.unset (t, pin->index);
	}
	bool v;
	// Frees the target output within this instance. With pin 0 on output 0 and pin 1 on output 1,
	// connecting pin 0 to output 1 drops pin 0's old entry, finds pin 1 here and drops it, then
	// sets pin 0 to output 1; output 0 ends up unfed.
	const uint32_t other = m.get_src (t, output->index, &v);
	if (v) {
		m.unset (t, other);
	}
	m.set (t, pin->index, output->index);
	_insert->set_output_map (pin->instance, m);
}

void
PluginPinWidget::handle_thru_action (CtrlElemPtr const& output, CtrlElemPtr const& input)
{
	if (!mappable (*output)) {
		return;
	}
	const DataType t = output->data_type;
	ChanMapping m = _insert->thru_map ();
	bool v;
	const uint32_t i = m.get (t, output->index, &v);
	if (!v || i != input->index) {
		// UINT32_MAX equals no instance number, so every instance lets go of the output. The thru
		// map is read afresh below because disconnect_other_thru may have written it.
		disconnect_other_outputs (UINT32_MAX, t, output->index);
		disconnect_other_thru (t, output->index);
		m = _insert->thru_map ();
		m.set (t, output->index, input->index);
	} else if (!_dragging) {
		m.unset (t, output->index);
	}
	_insert->set_thru_map (m);
}

// _updates_suspended is a plain flag that is cleared on the way out, not restored, so this and
// disconnect_other_outputs must not be called inside another section that has raised it.
void
PluginPinWidget::disconnect_other_thru (DataType t, uint32_t output)
{
	_updates_suspended = true;
	ChanMapping m = _insert->thru_map ();
	bool v;
	m.get (t, output, &v);
	if (v) {
		m.unset (t, output);
		_insert->set_thru_map (m);
	}
	_updates_suspended = false;
}

void
PluginPinWidget::disconnect_other_outputs (uint32_t keep_instance, DataType t, uint32_t output)
{
	_updates_suspended = true;
	for (uint32_t n = 0; n < _instance_count; ++n) {
		if (n == keep_instance) {
			continue;
		}
		ChanMapping m = _insert->output_map (n);
		bool v;
		const uint32_t p = m.get_src (t, output, &v);
		if (v) {
			m.unset (t, p);
			_insert->set_output_map (n, m);
		}
	}
	_updates_suspended = false;
}

// Removes the element's connections and returns whether there were any to remove. no_signal is for
// a caller that goes on editing, as the move of a connection does, and holds back
// plugin_reconfigured.
bool
PluginPinWidget::handle_disconnect (CtrlElemPtr const& elem, bool no_signal)
{
	if (!elem || !mappable (*elem)) {
		return false;
	}
	/* copies: a rebuild may drop the record */
	const _CtrlElem e = *elem;
	const DataType t = e.data_type;
	bool changed = false;
	bool v;
	_updates_suspended = true;
	switch (e.ctrl_type) {
	case InsertInput: {
		ChanMapping thru = _insert->thru_map ();
		bool removed = false;
		// One input can feed several outputs and pins, so the maps are scanned for its index.
		// n_total covers all types and is thus an upper bound for type t. get must come before the
		// test of v, which it sets; the && keeps that order.
		for (uint32_t o = 0; o < _out_count.n_total (); ++o) {
			if (thru.get (t, o, &v) == e.index && v) {
				thru.unset (t, o);
				removed = true;
			}
		}
		if (removed) {
			_insert->set_thru_map (thru);
			changed = true;
		}
		for (uint32_t n = 0; n < _instance_count; ++n) {
			ChanMapping m = _insert->input_map (n);
			for (uint32_t p = 0; p < _pin_in_count.n_total (); ++p) {
				if (m.get (t, p, &v) == e.index && v) {
					m.unset (t, p);
					changed = true;
				}
			}
			_insert->set_input_map (n, m);
		}
		break;
	}
	case PluginInput: {
		ChanMapping m = _insert->input_map (e.instance);
		m.get (t, e.index, &v);
		if (v) {
			m.unset (t, e.index);
			_insert->set_input_map (e.instance, m);
			changed = true;
		}
		break;
	}
	case PluginOutput: {
		ChanMapping m = _insert->output_map (e.instance);
		m.get (t, e.index, &v);
		if (v) {
			m.unset (t, e.index);
			_insert->set_output_map (e.instance, m);
			changed = true;
		}
		break;
	}
	case InsertOutput: {
		for (uint32_t n = 0; n < _instance_count; ++n) {
			ChanMapping m = _insert->output_map (n);
			for (uint32_t p = 0; p < _pin_out_count.n_total (); ++p) {
				if (m.get (t, p, &v) == e.index && v) {
					m.unset (t, p);
					changed = true;
				}
			}
			if (changed) {
				_insert->set_output_map (n, m);
			}
		}
		ChanMapping thru = _insert->thru_map ();
		thru.get (t, e.index, &v);
		if (v) {
			thru.unset (t, e.index);
			_insert->set_thru_map (thru);
			changed = true;
		}
		break;
	}
	}
	_updates_suspended = false;
	if (changed && !no_signal) {
		plugin_reconfigured ();
	}
	return changed;
}
