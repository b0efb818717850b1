/* The export window's presets: every file page's format and name (a
 * Format and a Filename node each, in the pages' order) and the chosen
 * spans and channels, kept in the export profile store under an id
 * of their own; the name is the user's and never a path. */

#include <algorithm>

#include <gtkmm/treemodel.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/export_filename.h"
#include "sorrel/port.h"

#include "config/i18n.h"
#include "export/export_channel_selector.h"
#include "export/export_dialog.h"
#include "export/region_export_channel_selector.h"

using SORREL::ExportChannelConfigPtr;
using SORREL::ExportFilename;

namespace {

/* ports by name: a preset outlives the session's port objects */
void
save_port_channels (SORREL::ExportChannelConfiguration const& config, XMLNode& node)
{
	node.set_property ("split", config.get_split ());
	node.set_property ("channels", config.get_n_chans ());
	for (SORREL::ExportChannelPtr const& ch : config.get_channels ()) {
		XMLNode* c = node.add_child ("Channel");
		SORREL::PortExportChannel const* pc = dynamic_cast<SORREL::PortExportChannel const*> (ch.get ());
		if (!pc) {
			continue;
		}
		for (boost::weak_ptr<SORREL::AudioPort> const& wp : pc->get_ports ()) {
			if (boost::shared_ptr<SORREL::AudioPort> p = wp.lock ()) {
				c->add_child ("Port")->set_property ("name", p->name ());
			}
		}
	}
}

/* a port this session does not have is left out; its channel stays */
void
load_port_channels (XMLNode const& node, SORREL::ExportChannelConfiguration& config)
{
	bool split = false;
	if (node.get_property ("split", split)) {
		config.set_split (split);
	}
	for (XMLNode const* c : node.children ()) {
		if (c->name () != "Channel") {
			continue;
		}
		boost::shared_ptr<SORREL::PortExportChannel> channel (new SORREL::PortExportChannel);
		for (XMLNode const* pn : c->children ()) {
			std::string name;
			if (pn->name () != "Port" || !pn->get_property ("name", name)) {
				continue;
			}
			boost::shared_ptr<SORREL::AudioPort> p = boost::dynamic_pointer_cast<SORREL::AudioPort> (
				SORREL::AudioEngine::instance ()->get_port_by_name (name));
			if (p) {
				channel->add_port (p);
			}
		}
		config.register_channel (channel);
	}
}

void
load_filename (XMLNode const& fn, ExportFilename& name)
{
	std::string str;
	bool yn = false;
	int v = 0;
	uint32_t rev = 0;
	if (fn.get_property ("folder", str)) {
		name.set_folder (str);
	}
	if (fn.get_property ("label", str)) {
		name.set_label (str);
		name.include_label = !str.empty ();
	}
	if (fn.get_property ("span-name", yn)) {
		name.with_timespan_name = yn;
	}
	if (fn.get_property ("session-name", yn)) {
		name.with_session_name = yn;
	}
	if (fn.get_property ("snapshot-name", yn)) {
		name.with_snapshot_name = yn;
	}
	if (fn.get_property ("with-revision", yn)) {
		name.with_revision = yn;
	}
	if (fn.get_property ("revision", rev)) {
		name.revision = rev;
	}
	if (fn.get_property ("date-format", v) && v >= ExportFilename::D_None && v <= ExportFilename::D_BEShortY) {
		name.set_date_format ((ExportFilename::DateFormat) v);
	}
	if (fn.get_property ("time-format", v) && v >= ExportFilename::T_None && v <= ExportFilename::T_Delim) {
		name.set_time_format ((ExportFilename::TimeFormat) v);
	}
}

} // namespace

std::string
ExportDialog::preset_store () const
{
	return _preset_folder;
}

XMLNode*
ExportDialog::preset_state (std::string const& id, std::string const& name) const
{
	XMLNode* n = new XMLNode ("ExportPreset");
	n->set_property ("id", id);
	n->set_property ("name", name);
	std::vector<ExportFileNotebook::FilePage*> const pages = _file_notebook.file_pages ();
	for (ExportFileNotebook::FilePage* page : pages) {
		page->save_format_preset (*n->add_child ("Format"));
	}
	for (ExportFileNotebook::FilePage* page : pages) {
		ExportFilename const& file = *page->get_filename_state ()->filename;
		XMLNode* fn = n->add_child ("Filename");
		fn->set_property ("folder", file.get_folder ());
		fn->set_property ("label", file.include_label ? file.get_label () : std::string ());
		/* the user's own choice, also while the span's name is forced */
		fn->set_property ("span-name", page->get_filename_selector ().timespan_button ().get_active ());
		fn->set_property ("session-name", file.with_session_name);
		fn->set_property ("snapshot-name", file.with_snapshot_name);
		fn->set_property ("with-revision", file.with_revision);
		fn->set_property ("revision", file.revision);
		fn->set_property ("date-format", (int) file.date_format);
		fn->set_property ("time-format", (int) file.time_format);
	}
	for (Gtk::TreeModel::Row const& r : _spans->children ()) {
		if (r[_span_cols.use]) {
			n->add_child ("Span")->set_property ("id", std::string (r[_span_cols.id]));
		}
	}
	for (Gtk::TreeModel::Row const& r : _channels->children ()) {
		if (r[_channel_cols.use]) {
			n->add_child ("Channel")->set_property ("name", std::string (r[_channel_cols.name]));
		}
	}
	if (ExportChannelConfigPtr rc = region_channels ()) {
		n->add_child ("RegionSource")->set_property ("type", rc->region_processing_type ());
	}
	if (_port_selector && !_profile_manager->get_channel_configs ().empty ()) {
		save_port_channels (*_profile_manager->get_channel_configs ().front ()->config,
				    *n->add_child ("ChannelConfig"));
	}
	return n;
}

void
ExportDialog::apply_preset (XMLNode const& n)
{
	if (XMLNode const* rs = n.child ("RegionSource")) {
		int t = 0;
		ExportChannelConfigPtr rc = region_channels ();
		if (rc && rs->get_property ("type", t)) {
			rc->set_region_processing_type (t);
			_region_selector->sync_with_manager ();
		}
	}
	if (XMLNode const* cc = n.child ("ChannelConfig")) {
		if (_port_selector && !_profile_manager->get_channel_configs ().empty ()) {
			/* a new configuration, not the one the grid still shows: the
			 * grid writes itself into that one while it is resized */
			ExportChannelConfigPtr config (new SORREL::ExportChannelConfiguration);
			load_port_channels (*cc, *config);
			_profile_manager->get_channel_configs ().front ()->config = config;
			_port_selector->sync_with_manager ();
		}
	}
	load_outputs (n);
	/* the spans and channels of this session the preset names; when it
	 * names none of them the choice stays */
	auto choose = [&n] (Glib::RefPtr<Gtk::ListStore> m, Gtk::TreeModelColumn<bool>& use,
			    Gtk::TreeModelColumn<std::string>& key_col, char const* child, char const* key) {
		std::set<std::string> wanted;
		for (XMLNode const* c : n.children ()) {
			std::string v;
			if (c->name () == child && c->get_property (key, v)) {
				wanted.insert (v);
			}
		}
		bool any = false;
		for (Gtk::TreeModel::Row const& r : m->children ()) {
			any = any || wanted.count (std::string (r[key_col]));
		}
		if (any) {
			for (Gtk::TreeModel::Row r : m->children ()) {
				r[use] = wanted.count (std::string (r[key_col])) > 0;
			}
		}
	};
	choose (_spans, _span_cols.use, _span_cols.id, "Span", "id");
	choose (_channels, _channel_cols.use, _channel_cols.name, "Channel", "name");
	check ();
}

/* One output per Format node, paired with the Filename node of its place
 * (the last one where there are fewer); a preset without either keeps the
 * outputs shown. */
void
ExportDialog::load_outputs (XMLNode const& n)
{
	std::vector<XMLNode const*> formats, names;
	for (XMLNode const* c : n.children ()) {
		if (c->name () == "Format") {
			formats.push_back (c);
		} else if (c->name () == "Filename") {
			names.push_back (c);
		}
	}
	if (formats.empty () && names.empty ()) {
		return;
	}
	const size_t count = std::max (formats.size (), names.size ());
	_profile_manager->clear_outputs ();
	for (size_t i = 0; i < count; ++i) {
		SORREL::ExportProfileManager::FormatStatePtr state =
			_profile_manager->add_format_state (default_format ());
		std::string id;
		if (i < formats.size () && formats[i]->get_property ("profile", id)) {
			for (SORREL::ExportFormatSpecPtr const& f : _profile_manager->get_format_profiles ()) {
				if (f->id () == id) {
					state->format = f;
				}
			}
		}
		SORREL::ExportFilenamePtr name = default_filename ();
		if (!names.empty ()) {
			load_filename (*names[std::min (i, names.size () - 1)], *name);
		}
		_profile_manager->add_filename_state (name);
	}
	_file_notebook.sync_with_manager ();
	std::vector<ExportFileNotebook::FilePage*> const pages = _file_notebook.file_pages ();
	for (size_t i = 0; i < pages.size () && !formats.empty (); ++i) {
		pages[i]->load_format_preset (*formats[std::min (i, formats.size () - 1)]);
	}
}
