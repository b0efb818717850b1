/* PresentationInfo: how a stripable is presented: its kind flags, its
 * place in the presentation order, its colour and hidden state.
 *
 * Non-audio threads; a plain value object. */
#pragma once

#include <cstdint>

class XMLNode;

namespace SORREL {

class PresentationInfo
{
public:
	enum Flag {
		AudioTrack  = 0x1,
		MidiTrack   = 0x2,
		AudioBus    = 0x4,
		MidiBus     = 0x8,
		VCA         = 0x10,
		MasterOut   = 0x20,
		MonitorOut  = 0x40,
		Auditioner  = 0x80,
		Hidden      = 0x100,
		FoldbackBus = 0x2000,
		/* groups */
		Bus = (AudioBus | MidiBus),
		Track = (AudioTrack | MidiTrack),
		Route = (Bus | Track),
		MixerRoutes = (Route | MasterOut | MonitorOut | FoldbackBus),
		MixerStripables = (MixerRoutes | VCA),
		AllStripables = (MixerStripables | Auditioner)
	};

	typedef uint32_t order_t;
	typedef uint32_t color_t;

	explicit PresentationInfo (Flag f = AudioBus, order_t o = 0) : _flags (f), _order (o) {}

	Flag flags () const { return _flags; }
	void set_flags (Flag f) { _flags = f; }
	order_t order () const { return _order; }
	void set_order (order_t o) { _order = o; }
	color_t color () const { return _color; }
	void set_color (color_t c) { _color = c; }
	bool color_set () const { return _color != 0; }
	bool hidden () const { return _flags & Hidden; }
	void set_hidden (bool);

	bool flag_match (Flag f) const { return (_flags & f) != 0; }

	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	static const order_t max_order = UINT32_MAX;

private:
	Flag _flags;
	order_t _order;
	color_t _color = 0;
};

} // namespace SORREL
