// ui::run_web: the program under the web front end.
#include <iostream>
#include <memory>

#include "platform/ui/program_start.h"
#include "platform/ui/ui.h"
#include "platform/ui/web/open_browser.h"
#include "platform/ui/web/page_server.h"
#include "platform/ui/web/secret.h"
#include "platform/ui/web/web_front_end.h"

namespace ui {

int run_web(const machine::Program& program, const WebOptions& options) {
  web::StateSlot slot;
  web::WebFrontEnd front_end(slot);
  web::PageServer server(slot, program.resources, web::make_secret());

  // Tray actions mark the front end dirty, but only while it exists.
  auto live = std::make_shared<web::WebFrontEnd*>(&front_end);
  server.set_on_tray_change([live] {
    if (*live != nullptr) (*live)->mark_dirty();
  });

  std::string error;
  if (!server.start(options.port, error)) {
    std::cerr << program.name << ": " << error << "\n";
    return 2;
  }
  std::string address = server.address();
  detail::set_page_address(address);
  std::string browser_files;
  auto announce = [&] {
    std::cout << program.name << ": the screen is at " << address << std::endl;
    if (options.open_browser) browser_files = web::open_in_browser(address);
  };
  if (options.announce_at_once) {
    announce();
  } else {
    front_end.on_first_window(announce);
  }

  win::frontend::set_front_end(&front_end);
  int code = detail::run_win_main(program);
  front_end.publish(true);  // the last picture, for pages that still look
  win::frontend::set_front_end(nullptr);
  *live = nullptr;

  server.stop();
  detail::set_page_address("");
  web::remove_browser_files(browser_files);
  return code;
}

}  // namespace ui
