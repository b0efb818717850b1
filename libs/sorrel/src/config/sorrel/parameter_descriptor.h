/* SORREL::ParameterDescriptor: the description of one parameter of a
   plug-in or an engine control (range, switch or steps, unit, named values,
   print format), from which controls are built and values shown as text.

   A plain value type: copies share the scale points (a shared pointer whose
   count changes atomically). Any thread may read a descriptor it holds;
   copying allocates, so descriptors are copied off the audio thread. */

#ifndef SORREL_PARAMETER_DESCRIPTOR_H
#define SORREL_PARAMETER_DESCRIPTOR_H

#include <cstdint>
#include <map>
#include <string>

#include <boost/shared_ptr.hpp>

#include "sorrel/automation_type.h"

namespace SORREL {

typedef std::map<std::string, float> ScalePoints;

struct ParameterDescriptor {
	enum Unit { NONE = 0, DB = 1, MIDI_NOTE = 2, HZ = 3 };

	ParameterDescriptor ();
	explicit ParameterDescriptor (AutomationType t);

	float normal;
	float lower;
	float upper;
	bool toggled;
	bool logarithmic;
	uint32_t rangesteps;

	std::string label;
	/* a printf format with one floating-point conversion; empty for none */
	std::string print_format;
	boost::shared_ptr<ScalePoints> scale_points;

	/* plug-in properties: the property's key and value type (7 is a path) */
	uint32_t key;
	uint32_t datatype;

	AutomationType type;
	Unit unit;
	float step;
	float smallstep;
	float largestep;
	bool integer_step;
	bool sr_dependent;
	bool enumeration;
	bool inline_ctrl;

	/* A value's 0..1 position on the control's interface and back: gains
	 * from silence up on the faders' law, logarithmic ranges on their
	 * log scale, switches at their ends, the rest linearly. */
	float to_interface (float val, bool rotary = false) const;
	float from_interface (float pos, bool rotary = false) const;
	/* Changes of value: differences for a linear parameter, ratios for
	 * gains and logarithmic ones (a change from 0 is no change). */
	bool is_linear () const;
	float compute_delta (float from, float to) const;
	float apply_delta (float val, float delta) const;

	/* "C4" for 60; the number itself for values above 127 */
	static std::string midi_note_name (uint8_t note, bool translate = true);
	/* the note number of such a name, or 255 when the text names no note */
	static uint8_t midi_note_num (std::string const& name);
};

} // namespace SORREL

#endif
