/* Patch names: what MIDNAM documents say an instrument calls its patches,
 * notes and controllers, by model and custom device mode.
 *
 * A document comes from a file the user supplies or from text a plug-in
 * hands over. Either is outside input: a document longer than
 * max_document_bytes, nested deeper than max_document_depth, with entity
 * references (which could pull in other files or grow without bound), not
 * well-formed or not a MIDINameDocument is refused with a message and
 * leaves the known names as they were.
 *
 * Channels, programs and notes count from 0 here (the files count
 * channels from 1). GUI thread only. */
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <kiln/signals.h>

class XMLNode;

namespace MIDI {
namespace Name {

/* a bank (0 to 16383) and a program (0 to 127), clamped when set */
class PatchPrimaryKey
{
public:
	PatchPrimaryKey (int bank = 0, int program = 0) { set (bank, program); }
	void set (int bank, int program)
	{
		_bank = (uint16_t) std::max (0, std::min (16383, bank));
		_program = (uint8_t) std::max (0, std::min (127, program));
	}
	void set_bank (int b) { set (b, _program); }
	void set_program (int p) { set (_bank, p); }
	uint16_t bank () const { return _bank; }
	uint8_t program () const { return _program; }
	bool operator== (PatchPrimaryKey const& o) const { return _bank == o._bank && _program == o._program; }

private:
	uint16_t _bank;
	uint8_t _program;
};

struct Patch {
	/* 14 bits, or -1 when the bank sends no bank select */
	int bank = -1;
	uint8_t program = 0;
	std::string name;
	/* a kit's own note names; empty: those of its channel name set */
	std::string note_list;
};

struct PatchBank {
	std::string name;
	int number = -1;
	std::vector<Patch> patches;
};

struct Control {
	std::string type; // "7bit", "14bit", "RPN", "NRPN"
	uint16_t number = 0;
	std::string name;
	std::map<uint16_t, std::string> values;
	/* the device's named value list used when values is empty */
	std::string value_list;
};

/* value to its name */
typedef std::map<uint16_t, std::string> ValueNameList;
/* the name of the highest named value at or below v; null when none */
std::string const* max_value_below (ValueNameList const&, uint16_t v);

typedef std::map<uint16_t, Control> ControlNameList;
typedef std::map<uint8_t, std::string> NoteNameList;

struct ChannelNameSet {
	std::string name;
	std::set<uint8_t> channels;
	std::string note_list;
	std::string control_list;
	std::vector<PatchBank> banks;

	Patch const* find_patch (int bank, uint8_t program) const;
};

struct CustomDeviceMode {
	std::string name;
	/* channel to its channel name set */
	std::map<uint8_t, std::string> name_sets;
};

class MasterDeviceNames
{
public:
	std::string manufacturer;
	std::vector<std::string> models;
	/* in document order */
	std::vector<std::string> mode_names;
	std::map<std::string, CustomDeviceMode> modes;
	std::map<std::string, ChannelNameSet> channel_name_sets;
	std::map<std::string, NoteNameList> note_lists;
	std::map<std::string, ControlNameList> control_lists;
	std::map<std::string, ValueNameList> value_lists;

	CustomDeviceMode const* custom_device_mode_by_name (std::string const&) const;
	ChannelNameSet const* channel_name_set_by_channel (std::string const& mode, uint8_t channel) const;
	/* "" where the document names nothing */
	std::string patch_name (std::string const& mode, uint8_t channel, int bank, uint8_t program) const;
	std::string note_name (std::string const& mode, uint8_t channel, uint8_t note) const;
	/* the same under the patch in force, whose own note list comes first */
	std::string note_name (std::string const& mode, uint8_t channel, int bank, uint8_t program, uint8_t note) const;
	ControlNameList const* control_names (std::string const& mode, uint8_t channel) const;
	/* the names of a controller's values on a channel; null when unnamed */
	ValueNameList const* value_name_list_by_control (std::string const& mode, uint8_t channel,
							 uint8_t number) const;
};

class MIDINameDocument
{
public:
	/* false, with why, for a document that is refused */
	bool read_file (std::string const& path, std::string& why);
	bool read_text (std::string const& text, std::string& why);

	std::string const& author () const { return _author; }
	std::set<std::string> models () const;
	std::shared_ptr<MasterDeviceNames> master_device_names (std::string const& model) const;

private:
	bool set_from (XMLNode const& root, std::string& why);

	std::string _author;
	std::vector<std::shared_ptr<MasterDeviceNames>> _devices;
};

static const size_t max_document_bytes = 4u << 20;
static const int max_document_depth = 32;

/* The known documents, by model. "Generic", with one mode "Default" and
 * no names, is always known, so a lane always has a model to fall back
 * to. Models a plug-in registers are custom models. */
class MidiPatchManager
{
public:
	static MidiPatchManager& instance ();

	/* a document file; its models replace those of that name */
	bool load_file (std::string const& path, std::string& why);
	/* every *.midnam file of a folder (not its subfolders); the number
	 * loaded, with one line of why for each refused */
	size_t load_folder (std::string const& dir, std::string& why);
	/* a plug-in's own document under its model name */
	bool add_custom_midnam (std::string const& model, std::string const& text, std::string& why);
	void remove_custom_midnam (std::string const& model);

	std::shared_ptr<MIDINameDocument> document_by_model (std::string const& model) const;
	/* the model's device, also for a plug-in's model */
	std::shared_ptr<MasterDeviceNames> device_names (std::string const& model) const;
	std::vector<std::string> custom_device_mode_names_by_model (std::string const& model) const;
	bool is_custom_model (std::string const& model) const { return _custom.count (model) != 0; }
	/* manufacturer to models, both in name order */
	std::map<std::string, std::set<std::string>> const& devices_by_manufacturer () const { return _by_maker; }
	/* a model besides Generic */
	bool knows_models () const { return _documents.size () > 1; }

	/* a document was added or removed */
	Kiln::Signal0<void> PatchesChanged;

	/* back to Generic alone (tests) */
	void reset ();

private:
	MidiPatchManager ();
	void add (std::shared_ptr<MIDINameDocument> const&, bool custom, std::string const& custom_model);
	void rebuild_makers ();

	std::map<std::string, std::shared_ptr<MIDINameDocument>> _documents;
	std::set<std::string> _custom;
	std::map<std::string, std::set<std::string>> _by_maker;
};

} // namespace Name
} // namespace MIDI
