/*
 * Turns MIDI patch-name XML into in-memory tables and answers lookups by device model, mode,
 * channel, bank and program. Text goes through read_text into set_from, which walks the XML tree
 * and fills one MasterDeviceNames per device. References between elements are kept as names and
 * resolved only at lookup, so the order of elements in a document does not matter for them. The
 * single MidiPatchManager maps model names to shared documents, and _custom marks the models that
 * plug-ins supplied. Each change to those maps has to be followed by rebuild_makers and then
 * PatchesChanged, so that listeners see a current maker index.
 */
#include "notewire/midnam.h"

#include <algorithm>
#include <cstdlib>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/file_utils.h>
#include <kiln/xml++.h>

namespace MIDI {
namespace Name {

namespace {

// A missing attribute and an empty one both give an empty string, so callers cannot tell them
// apart.
std::string
prop (XMLNode const& n, char const* name)
{
	XMLProperty const* p = n.property (name);
	return p ? p->value () : std::string ();
}

/* a number attribute within [lo, hi]; false when missing or out of range */
bool
number (XMLNode const& n, char const* name, long lo, long hi, long& out)
{
	const std::string s = prop (n, name);
	if (s.empty ()) {
		return false;
	}
	char* end = nullptr;
	const long v = std::strtol (s.c_str (), &end, 10);
	// The whole text has to be a number: "12a" stops at the 'a' and is refused. A value too big
	// for long is clamped by strtol and then fails the range check.
	if (*end != '\0' || v < lo || v > hi) {
		return false;
	}
	out = v;
	return true;
}

// Counts levels with the node itself as 1, and stops counting at limit + 1. The limit shrinks by
// one per level and the walk ends at 0, so the recursion stays bounded however deep the document
// is. With limit 2, a chain of five nested nodes gives 3.
int
depth_of (XMLNode const& n, int limit)
{
	int deepest = 0;
	for (XMLNode const* c : n.children ()) {
		if (deepest >= limit) {
			break;
		}
		deepest = std::max (deepest, depth_of (*c, limit - 1));
	}
	return deepest + 1;
}

/* the bank a patch bank's MIDI commands select: CC 0 and CC 32 */
int
bank_of (XMLNode const& bank_node)
{
	XMLNode const* cmds = bank_node.child ("MIDICommands");
	if (!cmds) {
		return -1;
	}
	// -1 means "not given", which differs from a bank of 0. If a controller appears twice, the
	// last value counts.
	long msb = -1, lsb = -1;
	for (XMLNode const* cc : cmds->children ("ControlChange")) {
		long control, value;
		if (!number (*cc, "Control", 0, 127, control) || !number (*cc, "Value", 0, 127, value)) {
			continue;
		}
		if (control == 0) {
			msb = value;
		} else if (control == 32) {
			lsb = value;
		}
	}
	if (msb < 0 && lsb < 0) {
		return -1;
	}
	// The two 7-bit values make one 14-bit bank, and a missing half counts as 0: CC 0 = 1 with CC
	// 32 = 2 gives (1 << 7) | 2 = 130.
	return (int) ((std::max (0L, msb) << 7) | std::max (0L, lsb));
}

void
read_name_set (XMLNode const& node, ChannelNameSet& set)
{
	set.name = prop (node, "Name");
	if (XMLNode const* avail = node.child ("AvailableForChannels")) {
		for (XMLNode const* a : avail->children ("AvailableChannel")) {
			long ch;
			// Documents count channels from 1, the tables from 0, so channel 10 is stored as 9. A
			// channel without an Available attribute is taken as available.
			if (number (*a, "Channel", 1, 16, ch) && prop (*a, "Available") != "false") {
				set.channels.insert ((uint8_t) (ch - 1));
			}
		}
	}
	if (XMLNode const* u = node.child ("UsesNoteNameList")) {
		set.note_list = prop (*u, "Name");
	}
	if (XMLNode const* u = node.child ("UsesControlNameList")) {
		set.control_list = prop (*u, "Name");
	}
	for (XMLNode const* b : node.children ("PatchBank")) {
		PatchBank bank;
		bank.name = prop (*b, "Name");
		// Has to come before the patches are read, as each patch copies this number. It is -1 when
		// the bank has no usable bank-select commands.
		bank.number = bank_of (*b);
		if (XMLNode const* list = b->child ("PatchNameList")) {
			long i = 0;
			for (XMLNode const* p : list->children ("Patch")) {
				Patch patch;
				long program;
				/* the program change, or the place in the list */
				if (!number (*p, "ProgramChange", 0, 127, program)) {
					program = i;
				}
				// Counted before any patch is skipped, so every patch keeps its place: the third
				// one without a usable ProgramChange gets program 2.
				++i;
				// Only a place in the list can get here above 127, from the 129th patch on; a
				// ProgramChange was already held to 0 to 127.
				if (program > 127) {
					continue;
				}
				patch.bank = bank.number;
				patch.program = (uint8_t) program;
				patch.name = prop (*p, "Name");
				if (XMLNode const* u = p->child ("UsesNoteNameList")) {
					patch.note_list = prop (*u, "Name");
				}
				bank.patches.push_back (patch);
			}
		}
		set.banks.push_back (bank);
	}
}

// Adds to what the list already holds, so several lists can be read into one; a repeated number
// takes the later name. Numbers span 14 bits, 0 to 16383.
void
read_values (XMLNode const& list, ValueNameList& values)
{
	for (XMLNode const* v : list.children ("Value")) {
		long val;
		if (number (*v, "Number", 0, 16383, val)) {
			values[(uint16_t) val] = prop (*v, "Name");
		}
	}
}

void
read_device (XMLNode const& node, MasterDeviceNames& dev)
{
	for (XMLNode const* c : node.children ()) {
		std::string const& what = c->name ();
		if (what == "Manufacturer") {
			dev.manufacturer = c->child_content ();
		} else if (what == "Model") {
			dev.models.push_back (c->child_content ());
		} else if (what == "CustomDeviceMode") {
			CustomDeviceMode mode;
			mode.name = prop (*c, "Name");
			if (XMLNode const* as = c->child ("ChannelNameSetAssignments")) {
				for (XMLNode const* a : as->children ("ChannelNameSetAssign")) {
					long ch;
					if (number (*a, "Channel", 1, 16, ch)) {
						mode.name_sets[(uint8_t) (ch - 1)] = prop (*a, "NameSet");
					}
				}
			}
			// The first mode of a name wins and unnamed ones are dropped. mode_names keeps the
			// document's order and has to stay in step with modes.
			if (!mode.name.empty () && !dev.modes.count (mode.name)) {
				dev.mode_names.push_back (mode.name);
				dev.modes[mode.name] = mode;
			}
		} else if (what == "ChannelNameSet") {
			ChannelNameSet set;
			read_name_set (*c, set);
			dev.channel_name_sets[set.name] = set;
		} else if (what == "NoteNameList") {
			// A reference to the stored list, so a second NoteNameList of the same name adds to
			// the first instead of replacing it.
			NoteNameList& notes = dev.note_lists[prop (*c, "Name")];
			auto take = [&notes] (XMLNode const& note) {
				long num;
				if (note.name () == "Note" && number (note, "Number", 0, 127, num)) {
					notes[(uint8_t) num] = prop (note, "Name");
				}
			};
			for (XMLNode const* n : c->children ()) {
				// Notes may stand directly in the list or one level down in a group; both end up
				// in the same flat table, and group names are not kept.
				if (n->name () == "NoteGroup") {
					for (XMLNode const* g : n->children ()) {
						take (*g);
					}
				} else {
					take (*n);
				}
			}
		} else if (what == "ValueNameList") {
			read_values (*c, dev.value_lists[prop (*c, "Name")]);
		} else if (what == "ControlNameList") {
			ControlNameList& controls = dev.control_lists[prop (*c, "Name")];
			for (XMLNode const* n : c->children ("Control")) {
				Control control;
				long num;
				control.type = prop (*n, "Type");
				if (control.type.empty ()) {
					control.type = "7bit";
				}
				if (!number (*n, "Number", 0, 16383, num)) {
					continue;
				}
				control.number = (uint16_t) num;
				control.name = prop (*n, "Name");
				if (XMLNode const* vs = n->child ("Values")) {
					for (XMLNode const* l : vs->children ("ValueNameList")) {
						read_values (*l, control.values);
					}
					if (XMLNode const* u = vs->child ("UsesValueNameList")) {
						control.value_list = prop (*u, "Name");
					}
				}
				controls[control.number] = control;
			}
		}
	}
}

} // namespace

// A negative bank asked for matches any bank, and a bank with number -1 matches any request. The
// first match in document order wins: asked for bank 130, banks numbered 0 are passed over but an
// unnumbered one is searched. The pointer leads into this set's own banks and is good only while
// they stay unchanged.
Patch const*
ChannelNameSet::find_patch (int bank, uint8_t program) const
{
	for (PatchBank const& b : banks) {
		if (bank >= 0 && b.number >= 0 && b.number != bank) {
			continue;
		}
		for (Patch const& p : b.patches) {
			if (p.program == program) {
				return &p;
			}
		}
	}
	return nullptr;
}

CustomDeviceMode const*
MasterDeviceNames::custom_device_mode_by_name (std::string const& name) const
{
	auto i = modes.find (name);
	return i == modes.end () ? nullptr : &i->second;
}

// Goes from mode to set name to set, with the channel counted from 0. Null comes back if any step
// finds nothing, including a mode that assigns a set the device does not define.
ChannelNameSet const*
MasterDeviceNames::channel_name_set_by_channel (std::string const& mode, uint8_t channel) const
{
	CustomDeviceMode const* m = custom_device_mode_by_name (mode);
	if (!m) {
		return nullptr;
	}
	auto a = m->name_sets.find (channel);
	if (a == m->name_sets.end ()) {
		return nullptr;
	}
	auto s = channel_name_sets.find (a->second);
	return s == channel_name_sets.end () ? nullptr : &s->second;
}

std::string
MasterDeviceNames::patch_name (std::string const& mode, uint8_t channel, int bank, uint8_t program) const
{
	ChannelNameSet const* set = channel_name_set_by_channel (mode, channel);
	Patch const* p = set ? set->find_patch (bank, program) : nullptr;
	return p ? p->name : std::string ();
}

std::string
MasterDeviceNames::note_name (std::string const& mode, uint8_t channel, uint8_t note) const
{
	ChannelNameSet const* set = channel_name_set_by_channel (mode, channel);
	if (!set) {
		return std::string ();
	}
	auto l = note_lists.find (set->note_list);
	if (l == note_lists.end ()) {
		return std::string ();
	}
	auto n = l->second.find (note);
	return n == l->second.end () ? std::string () : n->second;
}

std::string
MasterDeviceNames::note_name (std::string const& mode, uint8_t channel, int bank, uint8_t program, uint8_t note) const
{
	ChannelNameSet const* set = channel_name_set_by_channel (mode, channel);
	if (!set) {
		return std::string ();
	}
	Patch const* p = set->find_patch (bank, program);
	// A patch's own note list takes the place of the set's. Without a matching patch, or when the
	// patch names no list, the set's list is used; a named list that does not exist gives an empty
	// name, with no second try.
	auto l = note_lists.find (p && !p->note_list.empty () ? p->note_list : set->note_list);
	if (l == note_lists.end ()) {
		return std::string ();
	}
	auto n = l->second.find (note);
	return n == l->second.end () ? std::string () : n->second;
}

ControlNameList const*
MasterDeviceNames::control_names (std::string const& mode, uint8_t channel) const
{
	ChannelNameSet const* set = channel_name_set_by_channel (mode, channel);
	if (!set) {
		return nullptr;
	}
	auto l = control_lists.find (set->control_list);
	return l == control_lists.end () ? nullptr : &l->second;
}

ValueNameList const*
MasterDeviceNames::value_name_list_by_control (std::string const& mode, uint8_t channel, uint8_t number) const
{
	ControlNameList const* controls = control_names (mode, channel);
	// Without controls there is no end () to compare with, so the next test has to check controls
	// before it touches the iterator.
	auto c = controls ? controls->find (number) : ControlNameList::const_iterator ();
	if (!controls || c == controls->end ()) {
		return nullptr;
	}
	// Values written inside the control come before a list it refers to by name.
	if (!c->second.values.empty ()) {
		return &c->second.values;
	}
	auto l = value_lists.find (c->second.value_list);
	// The empty-name test matters because a ValueNameList without a Name is stored under the empty
	// string, and a control that refers to no list would otherwise find it.
	return l == value_lists.end () || c->second.value_list.empty () ? nullptr : &l->second;
}

// Finds the entry with the largest number at or below v: with entries at 0 and 64, 63 gives the
// one at 0 and 64 its own. Null means that v lies below the first entry or the list is empty.
std::string const*
max_value_below (ValueNameList const& values, uint16_t v)
{
	auto i = values.upper_bound (v);
	return i == values.begin () ? nullptr : &(--i)->second;
}

bool
MIDINameDocument::read_file (std::string const& path, std::string& why)
{
	std::string text;
	if (!Kiln::read_regular_file (path, text, why, max_document_bytes)) {
		return false;
	}
	if (!read_text (text, why)) {
		why = path + ": " + why;
		return false;
	}
	return true;
}

bool
MIDINameDocument::read_text (std::string const& text, std::string& why)
{
	// Checked here as well as in read_file, because plug-in text arrives without passing through a
	// file.
	if (text.size () > max_document_bytes) {
		why = "the patch-name document is longer than " + std::to_string (max_document_bytes >> 20) +
		      " MB: it is not read";
		return false;
	}
	XMLTree tree;
	if (!tree.read_buffer (text) || !tree.root ()) {
		why = "not a patch-name document: " + tree.error_message ();
		return false;
	}
	return set_from (*tree.root (), why);
}

bool
MIDINameDocument::set_from (XMLNode const& root, std::string& why)
{
	if (root.name () != "MIDINameDocument") {
		why = "not a patch-name document: its root is <" + root.name () + ">";
		return false;
	}
	if (depth_of (root, max_document_depth + 1) > max_document_depth) {
		why = "the patch-name document is nested deeper than " + std::to_string (max_document_depth) +
		      " levels: it is not read";
		return false;
	}
	std::string author;
	// Everything is gathered in locals and stored at the end, so a refused document leaves the
	// earlier contents as they were.
	std::vector<std::shared_ptr<MasterDeviceNames>> devices;
	for (XMLNode const* c : root.children ()) {
		if (c->name () == "Author") {
			author = c->child_content ();
		} else if (c->name () == "MasterDeviceNames") {
			std::shared_ptr<MasterDeviceNames> dev (new MasterDeviceNames);
			read_device (*c, *dev);
			if (!dev->models.empty ()) {
				devices.push_back (dev);
			}
		}
	}
	// Guarantees that a document read successfully has at least one model, which device_names
	// relies on when it takes the first.
	if (devices.empty ()) {
		why = "the patch-name document names no device model";
		return false;
	}
	_author = author;
	_devices = devices;
	return true;
}

std::set<std::string>
MIDINameDocument::models () const
{
	std::set<std::string> m;
	for (auto const& d : _devices) {
		m.insert (d->models.begin (), d->models.end ());
	}
	return m;
}

std::shared_ptr<MasterDeviceNames>
MIDINameDocument::master_device_names (std::string const& model) const
{
	for (auto const& d : _devices) {
		for (std::string const& m : d->models) {
			if (m == model) {
				return d;
			}
		}
	}
	return std::shared_ptr<MasterDeviceNames> ();
}

/* ---- the manager ---- */

namespace {

// The built-in fallback model. Its one mode assigns no name sets, so name lookups through it come
// back empty.
char const generic[] = "<MIDINameDocument><MasterDeviceNames><Manufacturer>Generic</Manufacturer>"
		       "<Model>Generic</Model><CustomDeviceMode Name=\"Default\"/></MasterDeviceNames>"
		       "</MIDINameDocument>";

} // namespace

MidiPatchManager&
MidiPatchManager::instance ()
{
	static MidiPatchManager m;
	return m;
}

MidiPatchManager::MidiPatchManager ()
{
	reset ();
}

void
MidiPatchManager::reset ()
{
	_documents.clear ();
	_custom.clear ();
	std::shared_ptr<MIDINameDocument> doc (new MIDINameDocument);
	std::string why;
	doc->read_text (generic, why);
	add (doc, false, std::string ());
}

// A later document takes over any model name already present. For a document that is not custom,
// custom_model is ignored and each of its models becomes a key, losing any custom mark.
void
MidiPatchManager::add (std::shared_ptr<MIDINameDocument> const& doc, bool custom, std::string const& custom_model)
{
	if (custom) {
		/* a plug-in's models are its own: only its name is offered */
		_documents[custom_model] = doc;
		_custom.insert (custom_model);
	} else {
		for (std::string const& m : doc->models ()) {
			_documents[m] = doc;
			_custom.erase (m);
		}
	}
	rebuild_makers ();
	PatchesChanged ();
}

void
MidiPatchManager::rebuild_makers ()
{
	_by_maker.clear ();
	for (auto const& d : _documents) {
		// Plug-in models stay reachable by name but are not listed under any manufacturer.
		if (_custom.count (d.first)) {
			continue;
		}
		if (std::shared_ptr<MasterDeviceNames> dev = device_names (d.first)) {
			_by_maker[dev->manufacturer].insert (d.first);
		}
	}
}

bool
MidiPatchManager::load_file (std::string const& path, std::string& why)
{
	std::shared_ptr<MIDINameDocument> doc (new MIDINameDocument);
	if (!doc->read_file (path, why)) {
		return false;
	}
	add (doc, false, std::string ());
	return true;
}

size_t
MidiPatchManager::load_folder (std::string const& dir, std::string& why)
{
	why.clear ();
	size_t loaded = 0;
	try {
		Glib::Dir d (dir);
		std::vector<std::string> names (d.begin (), d.end ());
		// Files that share a model replace one another, so a fixed order makes the winner
		// independent of how the folder happens to be read.
		std::sort (names.begin (), names.end ());
		for (std::string const& n : names) {
			// At least one character has to precede the 7-character suffix; the length test also
			// keeps size () - 7 from wrapping around on short names.
			if (n.size () < 8 || n.compare (n.size () - 7, 7, ".midnam") != 0) {
				continue;
			}
			std::string one;
			if (load_file (Glib::build_filename (dir, n), one)) {
				++loaded;
			} else {
				// One bad file does not stop the rest, so why can hold messages even when the
				// returned count is above 0.
				why += one + "\n";
			}
		}
	} catch (Glib::FileError const& e) {
		why = e.what ();
	}
	return loaded;
}

bool
MidiPatchManager::add_custom_midnam (std::string const& model, std::string const& text, std::string& why)
{
	std::shared_ptr<MIDINameDocument> doc (new MIDINameDocument);
	// Parsed before anything is registered, so bad text leaves the model's earlier document in
	// place.
	if (!doc->read_text (text, why)) {
		return false;
	}
	add (doc, true, model);
	return true;
}

void
MidiPatchManager::remove_custom_midnam (std::string const& model)
{
	// Only custom models can be removed here; for any other name nothing changes and no signal
	// goes out.
	if (!_custom.erase (model)) {
		return;
	}
	_documents.erase (model);
	rebuild_makers ();
	PatchesChanged ();
}

std::shared_ptr<MIDINameDocument>
MidiPatchManager::document_by_model (std::string const& model) const
{
	auto i = _documents.find (model);
	return i == _documents.end () ? std::shared_ptr<MIDINameDocument> () : i->second;
}

std::vector<std::string>
MidiPatchManager::custom_device_mode_names_by_model (std::string const& model) const
{
	std::shared_ptr<MasterDeviceNames> dev = device_names (model);
	return dev ? dev->mode_names : std::vector<std::string> ();
}

std::shared_ptr<MasterDeviceNames>
MidiPatchManager::device_names (std::string const& model) const
{
	std::shared_ptr<MIDINameDocument> doc = document_by_model (model);
	if (!doc) {
		return std::shared_ptr<MasterDeviceNames> ();
	}
	std::shared_ptr<MasterDeviceNames> dev = doc->master_device_names (model);
	if (!dev && is_custom_model (model)) {
		/* a plug-in names its document's device after itself */
		dev = doc->master_device_names (*doc->models ().begin ());
	}
	return dev;
}

} // namespace Name
} // namespace MIDI
