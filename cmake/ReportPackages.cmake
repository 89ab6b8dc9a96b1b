# The npm packages whose files the health-check report's page loads from public
# addresses (Chart.js and Materialize at the versions the page names, and the
# Material Icons font). The report test answers those addresses from these
# packages, which scripts/setup installs into the same cache folder as the
# icons. scripts/setup reads the versions from the lines below.
set(KORVEL_REPORT_CHARTJS_VERSION 2.8.0)
set(KORVEL_REPORT_MATERIALIZE_VERSION 1.0.0)
set(KORVEL_REPORT_MATERIAL_ICONS_VERSION 1.13.14)
