/* The window's part of an export preset. The profile manager keeps the
 * presets and writes each output's profile and file name (a Format and a
 * Filename node each, in the pages' order); the window adds what only it
 * holds: each page's format controls, the span-name choice as the user
 * made it, the spans and channels chosen and the channel grid. */

#include <algorithm>
#include <set>
#include <vector>

#include <gtkmm/treemodel.h>

#include "kiln/compose.h"
#include "kiln/xml++.h"
#include "sorrel/audioengine.h"
#include "sorrel/export_channel.h"
#include "sorrel/export_channel_configuration.h"
#include "sorrel/port.h"

#include "config/i18n.h"
#include "export/export_channel_selector.h"
#include "export/export_dialog.h"
#include "export/region_export_channel_selector.h"

using SORREL::ExportChannelConfigPtr;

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

} // namespace

void
ExportDialog::save_preset_part (XMLNode& n) const
{
	std::vector<ExportFileNotebook::FilePage*> const pages = _file_notebook.file_pages ();
	size_t format = 0, name = 0;
	for (XMLNode* c : n.children ()) {
		if (c->name () == "Format" && format < pages.size ()) {
			pages[format++]->save_format_preset (*c);
		} else if (c->name () == "Filename" && name < pages.size ()) {
			/* the user's own choice, also while the span's name is forced */
			c->set_property ("span-name",
					 pages[name++]->get_filename_selector ().timespan_button ().get_active ());
		}
	}
	ExportTimespanSelector::RangeCols const& spans = _timespan_selector->range_columns;
	for (Gtk::TreeModel::Row const& r : _timespan_selector->range_model->children ()) {
		if (r[spans.selected]) {
			n.add_child ("Span")->set_property ("id", std::string (r[spans.id]));
		}
	}
	for (Gtk::TreeModel::Row const& r : _channels->children ()) {
		if (r[_channel_cols.use]) {
			n.add_child ("Channel")->set_property ("name", std::string (r[_channel_cols.name]));
		}
	}
	if (ExportChannelConfigPtr rc = region_channels ()) {
		n.add_child ("RegionSource")->set_property ("type", rc->region_processing_type ());
	}
	if (_port_selector && !_profile_manager->get_channel_configs ().empty ()) {
		save_port_channels (*_profile_manager->get_channel_configs ().front ()->config,
				    *n.add_child ("ChannelConfig"));
	}
}

void
ExportDialog::load_preset_part (XMLNode const& n, bool outputs)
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
	if (outputs) {
		std::vector<XMLNode const*> formats;
		for (XMLNode const* c : n.children ()) {
			if (c->name () == "Format") {
				formats.push_back (c);
			}
		}
		_file_notebook.sync_with_manager ();
		std::vector<ExportFileNotebook::FilePage*> const pages = _file_notebook.file_pages ();
		for (size_t i = 0; i < pages.size () && !formats.empty (); ++i) {
			pages[i]->load_format_preset (*formats[std::min (i, formats.size () - 1)]);
		}
	}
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
	choose (_timespan_selector->range_model, _timespan_selector->range_columns.selected,
		_timespan_selector->range_columns.id, "Span", "id");
	choose (_channels, _channel_cols.use, _channel_cols.name, "Channel", "name");
	update_warnings_and_example_filename ();
}
