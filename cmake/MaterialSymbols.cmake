# The Material Symbols icons that the program names, taken from the npm
# package @material-symbols/svg-400 (Apache-2.0), which scripts/setup installs
# into a cache folder outside the source tree. scripts/setup reads the version
# from the line below.
set(KORVEL_MATERIAL_SYMBOLS_VERSION 0.48.2)

# The icon name the program asks for, then the package's style folder and
# file (without ".svg"). Where the package has no icon of the name, the
# nearest drawing stands in.
set(KORVEL_MATERIAL_ICONS
    add_24px                        outlined/add
    airware_24px                    outlined/airwave
    album_24px                      outlined/album
    align_justify_flex_end_24px     outlined/align_justify_flex_end
    all_out_24px                    outlined/all_out
    arrow_circle_right_24px         outlined/arrow_circle_right
    arrow_right_24px                outlined/arrow_right
    attach_file_24px                outlined/attach_file
    backlight_low_24px              outlined/backlight_low
    battery_0_bar_24px              outlined/battery_0_bar
    bedtime_24px                    outlined/bedtime
    blur_circular_24px              outlined/blur_circular
    bluetooth_24px                  outlined/bluetooth
    bolt_24px                       outlined/bolt
    brightness_2_24px               outlined/brightness_2
    build_circle_24px               outlined/build_circle
    cadence_24px                    outlined/cadence
    cancel_24px                     outlined/cancel
    check_24px                      outlined/check
    check_circle_24px               outlined/check_circle
    close_24px                      outlined/close
    close_small_24px                outlined/close_small
    compare_arrows_24px             outlined/compare_arrows
    conversion_path_24px            outlined/conversion_path
    data_info_alert_24px            outlined/data_info_alert
    delete_24px                     outlined/delete
    drag_indicator_24px             outlined/drag_indicator
    earthquake_24px                 outlined/earthquake
    edit_24px                       outlined/edit
    family_history_24px             outlined/family_history
    favorite_24px                   outlined/favorite
    flare_24px                      outlined/flare
    folder_special_24px             outlined/folder_special
    hand_gesture_24px               outlined/hand_gesture
    info_24px                       outlined/info
    input_circle_24px               outlined/input_circle
    keyboard_arrow_down_24px        outlined/keyboard_arrow_down
    keyboard_arrow_right_24px       outlined/keyboard_arrow_right
    library_add_24px                outlined/library_add
    link_24px                       outlined/link
    link_off_24px                   outlined/link_off
    lyrics_24px                     outlined/lyrics
    memory_24px                     outlined/memory
    mode_standby_24px               outlined/mode_standby
    network_manage_24px             outlined/network_manage
    offline_bolt_24px               outlined/bolt
    output_circle_24px              outlined/output_circle
    piano_24px                      outlined/piano
    power_rounded_24px              rounded/power_settings_new
    published_with_changes_24px     outlined/published_with_changes
    radar_24px                      outlined/radar
    record_voice_over_24px          outlined/record_voice_over
    reviews_24px                    outlined/reviews
    router_24px                     outlined/router
    save_24px                       outlined/save
    search_24px                     outlined/search
    sensors_24px                    outlined/sensors
    sentiment_dissatisfied_24px     outlined/sentiment_dissatisfied
    settings_24px                   outlined/settings
    slideshow_24px                  outlined/slideshow
    spoke_24px                      outlined/spoke
    sports_gymnastics_24px          outlined/sports_gymnastics
    stars_24px                      outlined/stars
    stethoscope_check_24px          outlined/stethoscope_check
    sunny_24px                      outlined/sunny
    sync_24px                       outlined/sync
    task_alt_24px                   outlined/task_alt
    toc_24px                        outlined/toc
    undo_24px                       outlined/undo
    usb_24px                        outlined/usb
    verified_24px                   outlined/verified
    visibility_24px                 outlined/visibility
    warning_24px                    outlined/warning
    wifi_24px                       outlined/wifi
    wifi_tethering_24px             outlined/wifi_tethering
)
