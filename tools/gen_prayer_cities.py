#!/usr/bin/env python3
"""Writes assets/data/prayer-cities.json, the city list of the prayer settings.

Bangladesh's main cities come first, with their own coordinates; then, in the order of their labels:
the holy cities, every capital, and the large cities of the countries where most people are Muslim
and of the large Muslim communities elsewhere (CITIES, with their own coordinates and zones); and one
city per zone of the time-zone database's zone1970.tab (the zone's principal city, its coordinates
and the country of its first country code) that no listed city stands for already. Research
stations (Antarctica/*) are left out: they are not places anyone picks as a city.

Every listed city's zone must be one that zone.tab or zone1970.tab gives its country, and its
longitude must agree with the zone's offset within three hours (a slipped sign or a wrong zone
shows there). Usage: gen_prayer_cities.py [--zoneinfo /usr/share/zoneinfo]
[--out assets/data/prayer-cities.json] (the zoneinfo folder comes with Debian's tzdata package).
The test of the settings form checks that the application's zone database knows every zone of the
list.
"""

import argparse
import datetime
import json
import math
import os
import re
import sys
import zoneinfo

BANGLADESH = [
    # label, latitude, longitude
    ('Dhaka', 23.8103, 90.4125),
    ('Chattogram', 22.3569, 91.7832),
    ('Khulna', 22.8456, 89.5403),
    ('Rajshahi', 24.3745, 88.6042),
    ('Sylhet', 24.8949, 91.8687),
    ('Barishal', 22.7010, 90.3535),
    ('Rangpur', 25.7439, 89.2752),
    ('Mymensingh', 24.7471, 90.4203),
    ('Cumilla', 23.4607, 91.1809),
    ('Narayanganj', 23.6238, 90.4990),
    ('Gazipur', 23.9999, 90.4203),
    ('Bogura', 24.8465, 89.3773),
    ('Jashore', 23.1664, 89.2081),
    ("Cox's Bazar", 21.4272, 92.0058),
]

# label, ISO country code, latitude, longitude, zone
CITIES = [
    # The holy cities and the rest of Saudi Arabia
    ('Makkah', 'SA', 21.4225, 39.8262, 'Asia/Riyadh'),
    ('Madinah', 'SA', 24.4686, 39.6142, 'Asia/Riyadh'),
    ('Jeddah', 'SA', 21.4858, 39.1925, 'Asia/Riyadh'),
    ('Riyadh', 'SA', 24.7136, 46.6753, 'Asia/Riyadh'),
    ('Dammam', 'SA', 26.4207, 50.0888, 'Asia/Riyadh'),
    ('Khobar', 'SA', 26.2172, 50.1971, 'Asia/Riyadh'),
    ('Taif', 'SA', 21.2703, 40.4158, 'Asia/Riyadh'),
    ('Tabuk', 'SA', 28.3835, 36.5662, 'Asia/Riyadh'),
    ('Buraydah', 'SA', 26.3592, 43.9818, 'Asia/Riyadh'),
    ('Abha', 'SA', 18.2164, 42.5053, 'Asia/Riyadh'),
    ('Khamis Mushait', 'SA', 18.3000, 42.7333, 'Asia/Riyadh'),
    ('Hail', 'SA', 27.5114, 41.7208, 'Asia/Riyadh'),
    ('Jazan', 'SA', 16.8892, 42.5511, 'Asia/Riyadh'),
    ('Najran', 'SA', 17.5656, 44.2289, 'Asia/Riyadh'),
    ('Al Hofuf', 'SA', 25.3833, 49.5833, 'Asia/Riyadh'),
    ('Yanbu', 'SA', 24.0895, 38.0618, 'Asia/Riyadh'),
    # The Gulf and Yemen
    ('Abu Dhabi', 'AE', 24.4539, 54.3773, 'Asia/Dubai'),
    ('Dubai', 'AE', 25.2048, 55.2708, 'Asia/Dubai'),
    ('Sharjah', 'AE', 25.3463, 55.4209, 'Asia/Dubai'),
    ('Ajman', 'AE', 25.4052, 55.5136, 'Asia/Dubai'),
    ('Al Ain', 'AE', 24.2075, 55.7447, 'Asia/Dubai'),
    ('Ras Al Khaimah', 'AE', 25.8007, 55.9762, 'Asia/Dubai'),
    ('Fujairah', 'AE', 25.1288, 56.3265, 'Asia/Dubai'),
    ('Doha', 'QA', 25.2854, 51.5310, 'Asia/Qatar'),
    ('Manama', 'BH', 26.2285, 50.5860, 'Asia/Bahrain'),
    ('Kuwait City', 'KW', 29.3759, 47.9774, 'Asia/Kuwait'),
    ('Muscat', 'OM', 23.5880, 58.3829, 'Asia/Muscat'),
    ('Salalah', 'OM', 17.0151, 54.0924, 'Asia/Muscat'),
    ('Sohar', 'OM', 24.3470, 56.7090, 'Asia/Muscat'),
    ('Sanaa', 'YE', 15.3694, 44.1910, 'Asia/Aden'),
    ('Aden', 'YE', 12.7855, 45.0187, 'Asia/Aden'),
    ('Taiz', 'YE', 13.5795, 44.0209, 'Asia/Aden'),
    ('Al Hudaydah', 'YE', 14.7978, 42.9545, 'Asia/Aden'),
    ('Mukalla', 'YE', 14.5425, 49.1242, 'Asia/Aden'),
    # The Levant and Iraq
    ('Amman', 'JO', 31.9454, 35.9284, 'Asia/Amman'),
    ('Zarqa', 'JO', 32.0728, 36.0880, 'Asia/Amman'),
    ('Irbid', 'JO', 32.5556, 35.8500, 'Asia/Amman'),
    ('Aqaba', 'JO', 29.5321, 35.0063, 'Asia/Amman'),
    ('Ramallah', 'PS', 31.9038, 35.2034, 'Asia/Hebron'),
    ('Nablus', 'PS', 32.2211, 35.2544, 'Asia/Hebron'),
    ('Hebron', 'PS', 31.5326, 35.0998, 'Asia/Hebron'),
    ('Gaza', 'PS', 31.5017, 34.4668, 'Asia/Gaza'),
    ('Beirut', 'LB', 33.8938, 35.5018, 'Asia/Beirut'),
    ('Tripoli', 'LB', 34.4367, 35.8497, 'Asia/Beirut'),
    ('Sidon', 'LB', 33.5571, 35.3729, 'Asia/Beirut'),
    ('Damascus', 'SY', 33.5138, 36.2765, 'Asia/Damascus'),
    ('Aleppo', 'SY', 36.2021, 37.1343, 'Asia/Damascus'),
    ('Homs', 'SY', 34.7308, 36.7094, 'Asia/Damascus'),
    ('Hama', 'SY', 35.1318, 36.7578, 'Asia/Damascus'),
    ('Latakia', 'SY', 35.5317, 35.7901, 'Asia/Damascus'),
    ('Baghdad', 'IQ', 33.3152, 44.3661, 'Asia/Baghdad'),
    ('Basra', 'IQ', 30.5085, 47.7804, 'Asia/Baghdad'),
    ('Mosul', 'IQ', 36.3450, 43.1450, 'Asia/Baghdad'),
    ('Erbil', 'IQ', 36.1911, 44.0092, 'Asia/Baghdad'),
    ('Sulaymaniyah', 'IQ', 35.5613, 45.4306, 'Asia/Baghdad'),
    ('Kirkuk', 'IQ', 35.4681, 44.3922, 'Asia/Baghdad'),
    ('Najaf', 'IQ', 32.0259, 44.3462, 'Asia/Baghdad'),
    ('Karbala', 'IQ', 32.6160, 44.0249, 'Asia/Baghdad'),
    # Egypt and North Africa
    ('Cairo', 'EG', 30.0444, 31.2357, 'Africa/Cairo'),
    ('Alexandria', 'EG', 31.2001, 29.9187, 'Africa/Cairo'),
    ('Giza', 'EG', 30.0131, 31.2089, 'Africa/Cairo'),
    ('Port Said', 'EG', 31.2653, 32.3019, 'Africa/Cairo'),
    ('Suez', 'EG', 29.9668, 32.5498, 'Africa/Cairo'),
    ('Ismailia', 'EG', 30.5965, 32.2715, 'Africa/Cairo'),
    ('Mansoura', 'EG', 31.0409, 31.3785, 'Africa/Cairo'),
    ('Tanta', 'EG', 30.7865, 31.0004, 'Africa/Cairo'),
    ('Zagazig', 'EG', 30.5877, 31.5020, 'Africa/Cairo'),
    ('Faiyum', 'EG', 29.3084, 30.8428, 'Africa/Cairo'),
    ('Minya', 'EG', 28.1099, 30.7503, 'Africa/Cairo'),
    ('Asyut', 'EG', 27.1783, 31.1859, 'Africa/Cairo'),
    ('Sohag', 'EG', 26.5591, 31.6957, 'Africa/Cairo'),
    ('Luxor', 'EG', 25.6872, 32.6396, 'Africa/Cairo'),
    ('Aswan', 'EG', 24.0889, 32.8998, 'Africa/Cairo'),
    ('Hurghada', 'EG', 27.2579, 33.8116, 'Africa/Cairo'),
    ('Tripoli', 'LY', 32.8872, 13.1913, 'Africa/Tripoli'),
    ('Benghazi', 'LY', 32.1167, 20.0667, 'Africa/Tripoli'),
    ('Misrata', 'LY', 32.3754, 15.0925, 'Africa/Tripoli'),
    ('Sabha', 'LY', 27.0377, 14.4283, 'Africa/Tripoli'),
    ('Tunis', 'TN', 36.8065, 10.1815, 'Africa/Tunis'),
    ('Sfax', 'TN', 34.7406, 10.7603, 'Africa/Tunis'),
    ('Sousse', 'TN', 35.8256, 10.6084, 'Africa/Tunis'),
    ('Kairouan', 'TN', 35.6781, 10.0963, 'Africa/Tunis'),
    ('Bizerte', 'TN', 37.2744, 9.8739, 'Africa/Tunis'),
    ('Gabes', 'TN', 33.8815, 10.0982, 'Africa/Tunis'),
    ('Algiers', 'DZ', 36.7538, 3.0588, 'Africa/Algiers'),
    ('Oran', 'DZ', 35.6971, -0.6308, 'Africa/Algiers'),
    ('Constantine', 'DZ', 36.3650, 6.6147, 'Africa/Algiers'),
    ('Annaba', 'DZ', 36.9000, 7.7667, 'Africa/Algiers'),
    ('Blida', 'DZ', 36.4700, 2.8300, 'Africa/Algiers'),
    ('Batna', 'DZ', 35.5550, 6.1741, 'Africa/Algiers'),
    ('Setif', 'DZ', 36.1911, 5.4137, 'Africa/Algiers'),
    ('Tlemcen', 'DZ', 34.8783, -1.3150, 'Africa/Algiers'),
    ('Bejaia', 'DZ', 36.7509, 5.0567, 'Africa/Algiers'),
    ('Ghardaia', 'DZ', 32.4909, 3.6735, 'Africa/Algiers'),
    ('Rabat', 'MA', 34.0209, -6.8416, 'Africa/Casablanca'),
    ('Casablanca', 'MA', 33.5731, -7.5898, 'Africa/Casablanca'),
    ('Fes', 'MA', 34.0181, -5.0078, 'Africa/Casablanca'),
    ('Marrakesh', 'MA', 31.6295, -7.9811, 'Africa/Casablanca'),
    ('Tangier', 'MA', 35.7595, -5.8340, 'Africa/Casablanca'),
    ('Meknes', 'MA', 33.8935, -5.5473, 'Africa/Casablanca'),
    ('Agadir', 'MA', 30.4278, -9.5981, 'Africa/Casablanca'),
    ('Oujda', 'MA', 34.6814, -1.9086, 'Africa/Casablanca'),
    ('Kenitra', 'MA', 34.2610, -6.5802, 'Africa/Casablanca'),
    ('Tetouan', 'MA', 35.5889, -5.3626, 'Africa/Casablanca'),
    ('Nouakchott', 'MR', 18.0735, -15.9582, 'Africa/Nouakchott'),
    ('Nouadhibou', 'MR', 20.9310, -17.0347, 'Africa/Nouakchott'),
    # The Nile valley and the Horn of Africa
    ('Khartoum', 'SD', 15.5007, 32.5599, 'Africa/Khartoum'),
    ('Omdurman', 'SD', 15.6445, 32.4777, 'Africa/Khartoum'),
    ('Port Sudan', 'SD', 19.6158, 37.2164, 'Africa/Khartoum'),
    ('Kassala', 'SD', 15.4510, 36.4000, 'Africa/Khartoum'),
    ('Wad Madani', 'SD', 14.4012, 33.5199, 'Africa/Khartoum'),
    ('El Obeid', 'SD', 13.1833, 30.2167, 'Africa/Khartoum'),
    ('Nyala', 'SD', 12.0500, 24.8833, 'Africa/Khartoum'),
    ('Juba', 'SS', 4.8594, 31.5713, 'Africa/Juba'),
    ('Mogadishu', 'SO', 2.0469, 45.3182, 'Africa/Mogadishu'),
    ('Hargeisa', 'SO', 9.5600, 44.0650, 'Africa/Mogadishu'),
    ('Bosaso', 'SO', 11.2842, 49.1816, 'Africa/Mogadishu'),
    ('Kismayo', 'SO', -0.3582, 42.5454, 'Africa/Mogadishu'),
    ('Djibouti', 'DJ', 11.5721, 43.1456, 'Africa/Djibouti'),
    ('Asmara', 'ER', 15.3229, 38.9251, 'Africa/Asmara'),
    ('Massawa', 'ER', 15.6079, 39.4745, 'Africa/Asmara'),
    ('Addis Ababa', 'ET', 9.0300, 38.7400, 'Africa/Addis_Ababa'),
    ('Dire Dawa', 'ET', 9.6009, 41.8501, 'Africa/Addis_Ababa'),
    ('Harar', 'ET', 9.3126, 42.1180, 'Africa/Addis_Ababa'),
    ('Jimma', 'ET', 7.6667, 36.8333, 'Africa/Addis_Ababa'),
    # East and southern Africa
    ('Nairobi', 'KE', -1.2921, 36.8219, 'Africa/Nairobi'),
    ('Mombasa', 'KE', -4.0435, 39.6682, 'Africa/Nairobi'),
    ('Lamu', 'KE', -2.2717, 40.9020, 'Africa/Nairobi'),
    ('Garissa', 'KE', -0.4532, 39.6461, 'Africa/Nairobi'),
    ('Dodoma', 'TZ', -6.1630, 35.7516, 'Africa/Dar_es_Salaam'),
    ('Dar es Salaam', 'TZ', -6.7924, 39.2083, 'Africa/Dar_es_Salaam'),
    ('Zanzibar', 'TZ', -6.1659, 39.2026, 'Africa/Dar_es_Salaam'),
    ('Tanga', 'TZ', -5.0689, 39.0988, 'Africa/Dar_es_Salaam'),
    ('Arusha', 'TZ', -3.3869, 36.6830, 'Africa/Dar_es_Salaam'),
    ('Kampala', 'UG', 0.3476, 32.5825, 'Africa/Kampala'),
    ('Kigali', 'RW', -1.9441, 30.0619, 'Africa/Kigali'),
    ('Gitega', 'BI', -3.4271, 29.9246, 'Africa/Bujumbura'),
    ('Bujumbura', 'BI', -3.3614, 29.3599, 'Africa/Bujumbura'),
    ('Moroni', 'KM', -11.7172, 43.2473, 'Indian/Comoro'),
    ('Maputo', 'MZ', -25.9692, 32.5732, 'Africa/Maputo'),
    ('Nampula', 'MZ', -15.1165, 39.2666, 'Africa/Maputo'),
    ('Pemba', 'MZ', -12.9740, 40.5178, 'Africa/Maputo'),
    ('Lilongwe', 'MW', -13.9626, 33.7741, 'Africa/Blantyre'),
    ('Blantyre', 'MW', -15.7861, 35.0058, 'Africa/Blantyre'),
    ('Lusaka', 'ZM', -15.3875, 28.3228, 'Africa/Lusaka'),
    ('Harare', 'ZW', -17.8252, 31.0335, 'Africa/Harare'),
    ('Gaborone', 'BW', -24.6282, 25.9231, 'Africa/Gaborone'),
    ('Windhoek', 'NA', -22.5609, 17.0658, 'Africa/Windhoek'),
    ('Pretoria', 'ZA', -25.7479, 28.2293, 'Africa/Johannesburg'),
    ('Cape Town', 'ZA', -33.9249, 18.4241, 'Africa/Johannesburg'),
    ('Johannesburg', 'ZA', -26.2041, 28.0473, 'Africa/Johannesburg'),
    ('Durban', 'ZA', -29.8587, 31.0218, 'Africa/Johannesburg'),
    ('Gqeberha', 'ZA', -33.9608, 25.6022, 'Africa/Johannesburg'),
    ('Bloemfontein', 'ZA', -29.0852, 26.1596, 'Africa/Johannesburg'),
    ('Maseru', 'LS', -29.3151, 27.4869, 'Africa/Maseru'),
    ('Mbabane', 'SZ', -26.3054, 31.1367, 'Africa/Mbabane'),
    ('Antananarivo', 'MG', -18.8792, 47.5079, 'Indian/Antananarivo'),
    ('Port Louis', 'MU', -20.1609, 57.5012, 'Indian/Mauritius'),
    ('Victoria', 'SC', -4.6191, 55.4513, 'Indian/Mahe'),
    ('Mamoudzou', 'YT', -12.7806, 45.2279, 'Indian/Mayotte'),
    ('Saint-Denis', 'RE', -20.8823, 55.4504, 'Indian/Reunion'),
    ('Luanda', 'AO', -8.8390, 13.2894, 'Africa/Luanda'),
    ('Kinshasa', 'CD', -4.4419, 15.2663, 'Africa/Kinshasa'),
    ('Brazzaville', 'CG', -4.2634, 15.2429, 'Africa/Brazzaville'),
    # Central and West Africa
    ('Libreville', 'GA', 0.4162, 9.4673, 'Africa/Libreville'),
    ('Malabo', 'GQ', 3.7504, 8.7371, 'Africa/Malabo'),
    ('Sao Tome', 'ST', 0.3365, 6.7273, 'Africa/Sao_Tome'),
    ('Bangui', 'CF', 4.3947, 18.5582, 'Africa/Bangui'),
    ('Yaounde', 'CM', 3.8480, 11.5021, 'Africa/Douala'),
    ('Douala', 'CM', 4.0511, 9.7679, 'Africa/Douala'),
    ('Garoua', 'CM', 9.3000, 13.4000, 'Africa/Douala'),
    ('Maroua', 'CM', 10.5956, 14.3247, 'Africa/Douala'),
    ("N'Djamena", 'TD', 12.1348, 15.0557, 'Africa/Ndjamena'),
    ('Abeche', 'TD', 13.8292, 20.8324, 'Africa/Ndjamena'),
    ('Abuja', 'NG', 9.0765, 7.3986, 'Africa/Lagos'),
    ('Lagos', 'NG', 6.5244, 3.3792, 'Africa/Lagos'),
    ('Kano', 'NG', 12.0022, 8.5920, 'Africa/Lagos'),
    ('Ibadan', 'NG', 7.3775, 3.9470, 'Africa/Lagos'),
    ('Kaduna', 'NG', 10.5105, 7.4165, 'Africa/Lagos'),
    ('Zaria', 'NG', 11.0855, 7.7199, 'Africa/Lagos'),
    ('Sokoto', 'NG', 13.0059, 5.2476, 'Africa/Lagos'),
    ('Katsina', 'NG', 12.9908, 7.6018, 'Africa/Lagos'),
    ('Maiduguri', 'NG', 11.8311, 13.1510, 'Africa/Lagos'),
    ('Bauchi', 'NG', 10.3158, 9.8442, 'Africa/Lagos'),
    ('Gombe', 'NG', 10.2897, 11.1673, 'Africa/Lagos'),
    ('Yola', 'NG', 9.2035, 12.4954, 'Africa/Lagos'),
    ('Ilorin', 'NG', 8.4966, 4.5426, 'Africa/Lagos'),
    ('Minna', 'NG', 9.6139, 6.5569, 'Africa/Lagos'),
    ('Jos', 'NG', 9.8965, 8.8583, 'Africa/Lagos'),
    ('Abeokuta', 'NG', 7.1475, 3.3619, 'Africa/Lagos'),
    ('Port Harcourt', 'NG', 4.8156, 7.0498, 'Africa/Lagos'),
    ('Niamey', 'NE', 13.5116, 2.1254, 'Africa/Niamey'),
    ('Zinder', 'NE', 13.8053, 8.9881, 'Africa/Niamey'),
    ('Maradi', 'NE', 13.5000, 7.1017, 'Africa/Niamey'),
    ('Agadez', 'NE', 16.9742, 7.9865, 'Africa/Niamey'),
    ('Bamako', 'ML', 12.6392, -8.0029, 'Africa/Bamako'),
    ('Timbuktu', 'ML', 16.7666, -3.0026, 'Africa/Bamako'),
    ('Mopti', 'ML', 14.4843, -4.1830, 'Africa/Bamako'),
    ('Sikasso', 'ML', 11.3176, -5.6665, 'Africa/Bamako'),
    ('Gao', 'ML', 16.2666, -0.0400, 'Africa/Bamako'),
    ('Ouagadougou', 'BF', 12.3714, -1.5197, 'Africa/Ouagadougou'),
    ('Bobo-Dioulasso', 'BF', 11.1771, -4.2979, 'Africa/Ouagadougou'),
    ('Dakar', 'SN', 14.7167, -17.4677, 'Africa/Dakar'),
    ('Touba', 'SN', 14.8500, -15.8833, 'Africa/Dakar'),
    ('Thies', 'SN', 14.7910, -16.9359, 'Africa/Dakar'),
    ('Kaolack', 'SN', 14.1652, -16.0758, 'Africa/Dakar'),
    ('Saint-Louis', 'SN', 16.0179, -16.4896, 'Africa/Dakar'),
    ('Ziguinchor', 'SN', 12.5681, -16.2719, 'Africa/Dakar'),
    ('Banjul', 'GM', 13.4549, -16.5790, 'Africa/Banjul'),
    ('Serekunda', 'GM', 13.4382, -16.6781, 'Africa/Banjul'),
    ('Conakry', 'GN', 9.6412, -13.5784, 'Africa/Conakry'),
    ('Kankan', 'GN', 10.3854, -9.3057, 'Africa/Conakry'),
    ('Bissau', 'GW', 11.8817, -15.6178, 'Africa/Bissau'),
    ('Freetown', 'SL', 8.4657, -13.2317, 'Africa/Freetown'),
    ('Monrovia', 'LR', 6.3156, -10.8074, 'Africa/Monrovia'),
    ('Yamoussoukro', 'CI', 6.8276, -5.2893, 'Africa/Abidjan'),
    ('Abidjan', 'CI', 5.3600, -4.0083, 'Africa/Abidjan'),
    ('Bouake', 'CI', 7.6906, -5.0300, 'Africa/Abidjan'),
    ('Accra', 'GH', 5.6037, -0.1870, 'Africa/Accra'),
    ('Kumasi', 'GH', 6.6885, -1.6244, 'Africa/Accra'),
    ('Tamale', 'GH', 9.4008, -0.8393, 'Africa/Accra'),
    ('Lome', 'TG', 6.1725, 1.2314, 'Africa/Lome'),
    ('Porto-Novo', 'BJ', 6.4969, 2.6289, 'Africa/Porto-Novo'),
    ('Cotonou', 'BJ', 6.3703, 2.3912, 'Africa/Porto-Novo'),
    ('Parakou', 'BJ', 9.3372, 2.6303, 'Africa/Porto-Novo'),
    ('Praia', 'CV', 14.9330, -23.5133, 'Atlantic/Cape_Verde'),
    # Turkey, Iran, Afghanistan and the Caucasus
    ('Ankara', 'TR', 39.9334, 32.8597, 'Europe/Istanbul'),
    ('Istanbul', 'TR', 41.0082, 28.9784, 'Europe/Istanbul'),
    ('Izmir', 'TR', 38.4237, 27.1428, 'Europe/Istanbul'),
    ('Bursa', 'TR', 40.1885, 29.0610, 'Europe/Istanbul'),
    ('Antalya', 'TR', 36.8969, 30.7133, 'Europe/Istanbul'),
    ('Konya', 'TR', 37.8746, 32.4932, 'Europe/Istanbul'),
    ('Adana', 'TR', 37.0000, 35.3213, 'Europe/Istanbul'),
    ('Mersin', 'TR', 36.8121, 34.6415, 'Europe/Istanbul'),
    ('Gaziantep', 'TR', 37.0662, 37.3833, 'Europe/Istanbul'),
    ('Sanliurfa', 'TR', 37.1591, 38.7969, 'Europe/Istanbul'),
    ('Diyarbakir', 'TR', 37.9144, 40.2306, 'Europe/Istanbul'),
    ('Kayseri', 'TR', 38.7205, 35.4826, 'Europe/Istanbul'),
    ('Eskisehir', 'TR', 39.7767, 30.5206, 'Europe/Istanbul'),
    ('Samsun', 'TR', 41.2867, 36.3300, 'Europe/Istanbul'),
    ('Trabzon', 'TR', 41.0027, 39.7168, 'Europe/Istanbul'),
    ('Erzurum', 'TR', 39.9043, 41.2679, 'Europe/Istanbul'),
    ('Van', 'TR', 38.5012, 43.3730, 'Europe/Istanbul'),
    ('Tehran', 'IR', 35.6892, 51.3890, 'Asia/Tehran'),
    ('Mashhad', 'IR', 36.2605, 59.6168, 'Asia/Tehran'),
    ('Isfahan', 'IR', 32.6546, 51.6680, 'Asia/Tehran'),
    ('Karaj', 'IR', 35.8400, 50.9391, 'Asia/Tehran'),
    ('Shiraz', 'IR', 29.5918, 52.5837, 'Asia/Tehran'),
    ('Tabriz', 'IR', 38.0962, 46.2738, 'Asia/Tehran'),
    ('Qom', 'IR', 34.6416, 50.8746, 'Asia/Tehran'),
    ('Ahvaz', 'IR', 31.3183, 48.6706, 'Asia/Tehran'),
    ('Kermanshah', 'IR', 34.3142, 47.0650, 'Asia/Tehran'),
    ('Urmia', 'IR', 37.5527, 45.0761, 'Asia/Tehran'),
    ('Rasht', 'IR', 37.2808, 49.5832, 'Asia/Tehran'),
    ('Zahedan', 'IR', 29.4963, 60.8629, 'Asia/Tehran'),
    ('Kerman', 'IR', 30.2839, 57.0834, 'Asia/Tehran'),
    ('Yazd', 'IR', 31.8974, 54.3569, 'Asia/Tehran'),
    ('Hamadan', 'IR', 34.7989, 48.5146, 'Asia/Tehran'),
    ('Bandar Abbas', 'IR', 27.1832, 56.2666, 'Asia/Tehran'),
    ('Kabul', 'AF', 34.5553, 69.2075, 'Asia/Kabul'),
    ('Kandahar', 'AF', 31.6289, 65.7372, 'Asia/Kabul'),
    ('Herat', 'AF', 34.3529, 62.2040, 'Asia/Kabul'),
    ('Mazar-i-Sharif', 'AF', 36.7090, 67.1109, 'Asia/Kabul'),
    ('Jalalabad', 'AF', 34.4265, 70.4515, 'Asia/Kabul'),
    ('Kunduz', 'AF', 36.7280, 68.8680, 'Asia/Kabul'),
    ('Baku', 'AZ', 40.4093, 49.8671, 'Asia/Baku'),
    ('Ganja', 'AZ', 40.6828, 46.3606, 'Asia/Baku'),
    ('Tbilisi', 'GE', 41.7151, 44.8271, 'Asia/Tbilisi'),
    ('Batumi', 'GE', 41.6168, 41.6367, 'Asia/Tbilisi'),
    ('Yerevan', 'AM', 40.1792, 44.4991, 'Asia/Yerevan'),
    # Central Asia
    ('Astana', 'KZ', 51.1694, 71.4491, 'Asia/Almaty'),
    ('Almaty', 'KZ', 43.2220, 76.8512, 'Asia/Almaty'),
    ('Shymkent', 'KZ', 42.3417, 69.5901, 'Asia/Almaty'),
    ('Turkistan', 'KZ', 43.2973, 68.2518, 'Asia/Almaty'),
    ('Taraz', 'KZ', 42.9000, 71.3667, 'Asia/Almaty'),
    ('Karaganda', 'KZ', 49.8047, 73.1094, 'Asia/Almaty'),
    ('Tashkent', 'UZ', 41.2995, 69.2401, 'Asia/Tashkent'),
    ('Samarkand', 'UZ', 39.6542, 66.9597, 'Asia/Samarkand'),
    ('Bukhara', 'UZ', 39.7747, 64.4286, 'Asia/Samarkand'),
    ('Khiva', 'UZ', 41.3783, 60.3639, 'Asia/Samarkand'),
    ('Nukus', 'UZ', 42.4531, 59.6103, 'Asia/Samarkand'),
    ('Qarshi', 'UZ', 38.8606, 65.7891, 'Asia/Samarkand'),
    ('Namangan', 'UZ', 40.9983, 71.6726, 'Asia/Tashkent'),
    ('Andijan', 'UZ', 40.7821, 72.3442, 'Asia/Tashkent'),
    ('Fergana', 'UZ', 40.3894, 71.7864, 'Asia/Tashkent'),
    ('Bishkek', 'KG', 42.8746, 74.5698, 'Asia/Bishkek'),
    ('Osh', 'KG', 40.5140, 72.8161, 'Asia/Bishkek'),
    ('Dushanbe', 'TJ', 38.5598, 68.7870, 'Asia/Dushanbe'),
    ('Khujand', 'TJ', 40.2826, 69.6222, 'Asia/Dushanbe'),
    ('Ashgabat', 'TM', 37.9601, 58.3261, 'Asia/Ashgabat'),
    ('Turkmenabat', 'TM', 39.0733, 63.5786, 'Asia/Ashgabat'),
    # South Asia
    ('Islamabad', 'PK', 33.6844, 73.0479, 'Asia/Karachi'),
    ('Karachi', 'PK', 24.8607, 67.0011, 'Asia/Karachi'),
    ('Lahore', 'PK', 31.5204, 74.3587, 'Asia/Karachi'),
    ('Rawalpindi', 'PK', 33.5651, 73.0169, 'Asia/Karachi'),
    ('Faisalabad', 'PK', 31.4504, 73.1350, 'Asia/Karachi'),
    ('Multan', 'PK', 30.1575, 71.5249, 'Asia/Karachi'),
    ('Peshawar', 'PK', 34.0151, 71.5249, 'Asia/Karachi'),
    ('Quetta', 'PK', 30.1798, 66.9750, 'Asia/Karachi'),
    ('Hyderabad', 'PK', 25.3960, 68.3578, 'Asia/Karachi'),
    ('Gujranwala', 'PK', 32.1877, 74.1945, 'Asia/Karachi'),
    ('Sialkot', 'PK', 32.4945, 74.5229, 'Asia/Karachi'),
    ('Sargodha', 'PK', 32.0740, 72.6861, 'Asia/Karachi'),
    ('Bahawalpur', 'PK', 29.3956, 71.6836, 'Asia/Karachi'),
    ('Sukkur', 'PK', 27.7052, 68.8574, 'Asia/Karachi'),
    ('Abbottabad', 'PK', 34.1688, 73.2215, 'Asia/Karachi'),
    ('Mardan', 'PK', 34.1986, 72.0404, 'Asia/Karachi'),
    ('Muzaffarabad', 'PK', 34.3700, 73.4711, 'Asia/Karachi'),
    ('Gilgit', 'PK', 35.9208, 74.3080, 'Asia/Karachi'),
    ('New Delhi', 'IN', 28.6139, 77.2090, 'Asia/Kolkata'),
    ('Mumbai', 'IN', 19.0760, 72.8777, 'Asia/Kolkata'),
    ('Kolkata', 'IN', 22.5726, 88.3639, 'Asia/Kolkata'),
    ('Hyderabad', 'IN', 17.3850, 78.4867, 'Asia/Kolkata'),
    ('Bengaluru', 'IN', 12.9716, 77.5946, 'Asia/Kolkata'),
    ('Chennai', 'IN', 13.0827, 80.2707, 'Asia/Kolkata'),
    ('Ahmedabad', 'IN', 23.0225, 72.5714, 'Asia/Kolkata'),
    ('Surat', 'IN', 21.1702, 72.8311, 'Asia/Kolkata'),
    ('Pune', 'IN', 18.5204, 73.8567, 'Asia/Kolkata'),
    ('Jaipur', 'IN', 26.9124, 75.7873, 'Asia/Kolkata'),
    ('Lucknow', 'IN', 26.8467, 80.9462, 'Asia/Kolkata'),
    ('Kanpur', 'IN', 26.4499, 80.3319, 'Asia/Kolkata'),
    ('Nagpur', 'IN', 21.1458, 79.0882, 'Asia/Kolkata'),
    ('Bhopal', 'IN', 23.2599, 77.4126, 'Asia/Kolkata'),
    ('Patna', 'IN', 25.5941, 85.1376, 'Asia/Kolkata'),
    ('Srinagar', 'IN', 34.0837, 74.7973, 'Asia/Kolkata'),
    ('Jammu', 'IN', 32.7266, 74.8570, 'Asia/Kolkata'),
    ('Aligarh', 'IN', 27.8974, 78.0880, 'Asia/Kolkata'),
    ('Agra', 'IN', 27.1767, 78.0081, 'Asia/Kolkata'),
    ('Meerut', 'IN', 28.9845, 77.7064, 'Asia/Kolkata'),
    ('Moradabad', 'IN', 28.8386, 78.7733, 'Asia/Kolkata'),
    ('Bareilly', 'IN', 28.3670, 79.4304, 'Asia/Kolkata'),
    ('Rampur', 'IN', 28.8093, 79.0250, 'Asia/Kolkata'),
    ('Saharanpur', 'IN', 29.9680, 77.5552, 'Asia/Kolkata'),
    ('Deoband', 'IN', 29.6916, 77.6776, 'Asia/Kolkata'),
    ('Varanasi', 'IN', 25.3176, 82.9739, 'Asia/Kolkata'),
    ('Prayagraj', 'IN', 25.4358, 81.8463, 'Asia/Kolkata'),
    ('Aurangabad', 'IN', 19.8762, 75.3433, 'Asia/Kolkata'),
    ('Malegaon', 'IN', 20.5579, 74.5089, 'Asia/Kolkata'),
    ('Bhiwandi', 'IN', 19.2813, 73.0483, 'Asia/Kolkata'),
    ('Kozhikode', 'IN', 11.2588, 75.7804, 'Asia/Kolkata'),
    ('Malappuram', 'IN', 11.0510, 76.0711, 'Asia/Kolkata'),
    ('Kochi', 'IN', 9.9312, 76.2673, 'Asia/Kolkata'),
    ('Thiruvananthapuram', 'IN', 8.5241, 76.9366, 'Asia/Kolkata'),
    ('Mangaluru', 'IN', 12.9141, 74.8560, 'Asia/Kolkata'),
    ('Guwahati', 'IN', 26.1445, 91.7362, 'Asia/Kolkata'),
    ('Ranchi', 'IN', 23.3441, 85.3096, 'Asia/Kolkata'),
    ('Murshidabad', 'IN', 24.1833, 88.2667, 'Asia/Kolkata'),
    ('Kishanganj', 'IN', 26.0982, 87.9450, 'Asia/Kolkata'),
    ('Sri Jayawardenepura Kotte', 'LK', 6.8868, 79.9187, 'Asia/Colombo'),
    ('Colombo', 'LK', 6.9271, 79.8612, 'Asia/Colombo'),
    ('Kandy', 'LK', 7.2906, 80.6337, 'Asia/Colombo'),
    ('Kattankudy', 'LK', 7.6781, 81.7297, 'Asia/Colombo'),
    ('Male', 'MV', 4.1755, 73.5093, 'Indian/Maldives'),
    ('Kathmandu', 'NP', 27.7172, 85.3240, 'Asia/Kathmandu'),
    ('Thimphu', 'BT', 27.4728, 89.6390, 'Asia/Thimphu'),
    ('Naypyidaw', 'MM', 19.7633, 96.0785, 'Asia/Yangon'),
    ('Yangon', 'MM', 16.8409, 96.1735, 'Asia/Yangon'),
    ('Mandalay', 'MM', 21.9588, 96.0891, 'Asia/Yangon'),
    ('Sittwe', 'MM', 20.1462, 92.8983, 'Asia/Yangon'),
    # China, East Asia
    ('Beijing', 'CN', 39.9042, 116.4074, 'Asia/Shanghai'),
    ('Shanghai', 'CN', 31.2304, 121.4737, 'Asia/Shanghai'),
    ('Guangzhou', 'CN', 23.1291, 113.2644, 'Asia/Shanghai'),
    ("Xi'an", 'CN', 34.3416, 108.9398, 'Asia/Shanghai'),
    ('Lanzhou', 'CN', 36.0611, 103.8343, 'Asia/Shanghai'),
    ('Linxia', 'CN', 35.6010, 103.2106, 'Asia/Shanghai'),
    ('Xining', 'CN', 36.6171, 101.7782, 'Asia/Shanghai'),
    ('Yinchuan', 'CN', 38.4872, 106.2309, 'Asia/Shanghai'),
    ('Kunming', 'CN', 25.0389, 102.7183, 'Asia/Shanghai'),
    ('Urumqi', 'CN', 43.8256, 87.6168, 'Asia/Urumqi'),
    ('Kashgar', 'CN', 39.4704, 75.9898, 'Asia/Urumqi'),
    ('Hotan', 'CN', 37.1143, 79.9225, 'Asia/Urumqi'),
    ('Yining', 'CN', 43.9168, 81.3240, 'Asia/Urumqi'),
    ('Tokyo', 'JP', 35.6762, 139.6503, 'Asia/Tokyo'),
    ('Seoul', 'KR', 37.5665, 126.9780, 'Asia/Seoul'),
    ('Pyongyang', 'KP', 39.0392, 125.7625, 'Asia/Pyongyang'),
    ('Ulaanbaatar', 'MN', 47.8864, 106.9057, 'Asia/Ulaanbaatar'),
    ('Taipei', 'TW', 25.0330, 121.5654, 'Asia/Taipei'),
    # South-east Asia
    ('Jakarta', 'ID', -6.2088, 106.8456, 'Asia/Jakarta'),
    ('Surabaya', 'ID', -7.2575, 112.7521, 'Asia/Jakarta'),
    ('Bandung', 'ID', -6.9175, 107.6191, 'Asia/Jakarta'),
    ('Bekasi', 'ID', -6.2383, 106.9756, 'Asia/Jakarta'),
    ('Tangerang', 'ID', -6.1783, 106.6319, 'Asia/Jakarta'),
    ('Depok', 'ID', -6.4025, 106.7942, 'Asia/Jakarta'),
    ('Bogor', 'ID', -6.5971, 106.8060, 'Asia/Jakarta'),
    ('Semarang', 'ID', -6.9667, 110.4167, 'Asia/Jakarta'),
    ('Yogyakarta', 'ID', -7.7956, 110.3695, 'Asia/Jakarta'),
    ('Malang', 'ID', -7.9666, 112.6326, 'Asia/Jakarta'),
    ('Medan', 'ID', 3.5952, 98.6722, 'Asia/Jakarta'),
    ('Banda Aceh', 'ID', 5.5483, 95.3238, 'Asia/Jakarta'),
    ('Padang', 'ID', -0.9471, 100.4172, 'Asia/Jakarta'),
    ('Pekanbaru', 'ID', 0.5071, 101.4478, 'Asia/Jakarta'),
    ('Palembang', 'ID', -2.9761, 104.7754, 'Asia/Jakarta'),
    ('Pontianak', 'ID', -0.0263, 109.3425, 'Asia/Pontianak'),
    ('Banjarmasin', 'ID', -3.3186, 114.5944, 'Asia/Makassar'),
    ('Balikpapan', 'ID', -1.2379, 116.8529, 'Asia/Makassar'),
    ('Samarinda', 'ID', -0.5022, 117.1536, 'Asia/Makassar'),
    ('Makassar', 'ID', -5.1477, 119.4327, 'Asia/Makassar'),
    ('Manado', 'ID', 1.4748, 124.8421, 'Asia/Makassar'),
    ('Denpasar', 'ID', -8.6500, 115.2167, 'Asia/Makassar'),
    ('Mataram', 'ID', -8.5833, 116.1167, 'Asia/Makassar'),
    ('Ambon', 'ID', -3.6954, 128.1814, 'Asia/Jayapura'),
    ('Jayapura', 'ID', -2.5337, 140.7181, 'Asia/Jayapura'),
    ('Kuala Lumpur', 'MY', 3.1390, 101.6869, 'Asia/Kuala_Lumpur'),
    ('Putrajaya', 'MY', 2.9264, 101.6964, 'Asia/Kuala_Lumpur'),
    ('Shah Alam', 'MY', 3.0733, 101.5185, 'Asia/Kuala_Lumpur'),
    ('George Town', 'MY', 5.4141, 100.3288, 'Asia/Kuala_Lumpur'),
    ('Johor Bahru', 'MY', 1.4927, 103.7414, 'Asia/Kuala_Lumpur'),
    ('Ipoh', 'MY', 4.5975, 101.0901, 'Asia/Kuala_Lumpur'),
    ('Malacca', 'MY', 2.1896, 102.2501, 'Asia/Kuala_Lumpur'),
    ('Seremban', 'MY', 2.7297, 101.9381, 'Asia/Kuala_Lumpur'),
    ('Kuantan', 'MY', 3.8077, 103.3260, 'Asia/Kuala_Lumpur'),
    ('Kota Bharu', 'MY', 6.1254, 102.2381, 'Asia/Kuala_Lumpur'),
    ('Kuala Terengganu', 'MY', 5.3302, 103.1408, 'Asia/Kuala_Lumpur'),
    ('Alor Setar', 'MY', 6.1248, 100.3678, 'Asia/Kuala_Lumpur'),
    ('Kuching', 'MY', 1.5535, 110.3593, 'Asia/Kuching'),
    ('Kota Kinabalu', 'MY', 5.9804, 116.0735, 'Asia/Kuching'),
    ('Bandar Seri Begawan', 'BN', 4.9031, 114.9398, 'Asia/Brunei'),
    ('Singapore', 'SG', 1.3521, 103.8198, 'Asia/Singapore'),
    ('Bangkok', 'TH', 13.7563, 100.5018, 'Asia/Bangkok'),
    ('Pattani', 'TH', 6.8696, 101.2501, 'Asia/Bangkok'),
    ('Yala', 'TH', 6.5411, 101.2800, 'Asia/Bangkok'),
    ('Narathiwat', 'TH', 6.4255, 101.8253, 'Asia/Bangkok'),
    ('Hat Yai', 'TH', 7.0084, 100.4747, 'Asia/Bangkok'),
    ('Phnom Penh', 'KH', 11.5564, 104.9282, 'Asia/Phnom_Penh'),
    ('Vientiane', 'LA', 17.9757, 102.6331, 'Asia/Vientiane'),
    ('Hanoi', 'VN', 21.0278, 105.8342, 'Asia/Ho_Chi_Minh'),
    ('Ho Chi Minh City', 'VN', 10.8231, 106.6297, 'Asia/Ho_Chi_Minh'),
    ('Manila', 'PH', 14.5995, 120.9842, 'Asia/Manila'),
    ('Marawi', 'PH', 8.0034, 124.2839, 'Asia/Manila'),
    ('Cotabato City', 'PH', 7.2236, 124.2464, 'Asia/Manila'),
    ('Zamboanga City', 'PH', 6.9214, 122.0790, 'Asia/Manila'),
    ('Davao City', 'PH', 7.1907, 125.4553, 'Asia/Manila'),
    ('Jolo', 'PH', 6.0520, 121.0020, 'Asia/Manila'),
    ('Dili', 'TL', -8.5569, 125.5603, 'Asia/Dili'),
    # Russia
    ('Moscow', 'RU', 55.7558, 37.6173, 'Europe/Moscow'),
    ('Saint Petersburg', 'RU', 59.9311, 30.3609, 'Europe/Moscow'),
    ('Kazan', 'RU', 55.7961, 49.1064, 'Europe/Moscow'),
    ('Naberezhnye Chelny', 'RU', 55.7436, 52.3958, 'Europe/Moscow'),
    ('Makhachkala', 'RU', 42.9849, 47.5047, 'Europe/Moscow'),
    ('Derbent', 'RU', 42.0578, 48.2889, 'Europe/Moscow'),
    ('Grozny', 'RU', 43.3178, 45.6949, 'Europe/Moscow'),
    ('Magas', 'RU', 43.1667, 44.8000, 'Europe/Moscow'),
    ('Nazran', 'RU', 43.2257, 44.7645, 'Europe/Moscow'),
    ('Nalchik', 'RU', 43.4853, 43.6071, 'Europe/Moscow'),
    ('Cherkessk', 'RU', 44.2233, 42.0578, 'Europe/Moscow'),
    ('Vladikavkaz', 'RU', 43.0367, 44.6678, 'Europe/Moscow'),
    ('Maykop', 'RU', 44.6098, 40.1006, 'Europe/Moscow'),
    ('Ufa', 'RU', 54.7388, 55.9721, 'Asia/Yekaterinburg'),
    ('Orenburg', 'RU', 51.7682, 55.0970, 'Asia/Yekaterinburg'),
    ('Chelyabinsk', 'RU', 55.1644, 61.4368, 'Asia/Yekaterinburg'),
    ('Tyumen', 'RU', 57.1530, 65.5343, 'Asia/Yekaterinburg'),
    # Europe
    ('Tirana', 'AL', 41.3275, 19.8187, 'Europe/Tirane'),
    ('Durres', 'AL', 41.3246, 19.4565, 'Europe/Tirane'),
    ('Shkoder', 'AL', 42.0693, 19.5033, 'Europe/Tirane'),
    ('Sarajevo', 'BA', 43.8563, 18.4131, 'Europe/Sarajevo'),
    ('Zenica', 'BA', 44.2034, 17.9077, 'Europe/Sarajevo'),
    ('Tuzla', 'BA', 44.5384, 18.6671, 'Europe/Sarajevo'),
    ('Mostar', 'BA', 43.3438, 17.8078, 'Europe/Sarajevo'),
    ('Pristina', 'XK', 42.6629, 21.1655, 'Europe/Belgrade'),
    ('Prizren', 'XK', 42.2139, 20.7397, 'Europe/Belgrade'),
    ('Skopje', 'MK', 41.9981, 21.4254, 'Europe/Skopje'),
    ('Tetovo', 'MK', 42.0106, 20.9715, 'Europe/Skopje'),
    ('Podgorica', 'ME', 42.4304, 19.2594, 'Europe/Podgorica'),
    ('Belgrade', 'RS', 44.7866, 20.4489, 'Europe/Belgrade'),
    ('Novi Pazar', 'RS', 43.1367, 20.5122, 'Europe/Belgrade'),
    ('Zagreb', 'HR', 45.8150, 15.9819, 'Europe/Zagreb'),
    ('Ljubljana', 'SI', 46.0569, 14.5058, 'Europe/Ljubljana'),
    ('Sofia', 'BG', 42.6977, 23.3219, 'Europe/Sofia'),
    ('Kardzhali', 'BG', 41.6500, 25.3667, 'Europe/Sofia'),
    ('Bucharest', 'RO', 44.4268, 26.1025, 'Europe/Bucharest'),
    ('Constanta', 'RO', 44.1598, 28.6348, 'Europe/Bucharest'),
    ('Athens', 'GR', 37.9838, 23.7275, 'Europe/Athens'),
    ('Komotini', 'GR', 41.1224, 25.4066, 'Europe/Athens'),
    ('Nicosia', 'CY', 35.1856, 33.3823, 'Asia/Nicosia'),
    ('Chisinau', 'MD', 47.0105, 28.8638, 'Europe/Chisinau'),
    ('Kyiv', 'UA', 50.4501, 30.5234, 'Europe/Kyiv'),
    ('Minsk', 'BY', 53.9006, 27.5590, 'Europe/Minsk'),
    ('Vilnius', 'LT', 54.6872, 25.2797, 'Europe/Vilnius'),
    ('Riga', 'LV', 56.9496, 24.1052, 'Europe/Riga'),
    ('Tallinn', 'EE', 59.4370, 24.7536, 'Europe/Tallinn'),
    ('Helsinki', 'FI', 60.1699, 24.9384, 'Europe/Helsinki'),
    ('Stockholm', 'SE', 59.3293, 18.0686, 'Europe/Stockholm'),
    ('Gothenburg', 'SE', 57.7089, 11.9746, 'Europe/Stockholm'),
    ('Malmo', 'SE', 55.6050, 13.0038, 'Europe/Stockholm'),
    ('Oslo', 'NO', 59.9139, 10.7522, 'Europe/Oslo'),
    ('Copenhagen', 'DK', 55.6761, 12.5683, 'Europe/Copenhagen'),
    ('Reykjavik', 'IS', 64.1466, -21.9426, 'Atlantic/Reykjavik'),
    ('Warsaw', 'PL', 52.2297, 21.0122, 'Europe/Warsaw'),
    ('Prague', 'CZ', 50.0755, 14.4378, 'Europe/Prague'),
    ('Bratislava', 'SK', 48.1486, 17.1077, 'Europe/Bratislava'),
    ('Budapest', 'HU', 47.4979, 19.0402, 'Europe/Budapest'),
    ('Vienna', 'AT', 48.2082, 16.3738, 'Europe/Vienna'),
    ('Berlin', 'DE', 52.5200, 13.4050, 'Europe/Berlin'),
    ('Hamburg', 'DE', 53.5511, 9.9937, 'Europe/Berlin'),
    ('Munich', 'DE', 48.1351, 11.5820, 'Europe/Berlin'),
    ('Cologne', 'DE', 50.9375, 6.9603, 'Europe/Berlin'),
    ('Frankfurt', 'DE', 50.1109, 8.6821, 'Europe/Berlin'),
    ('Stuttgart', 'DE', 48.7758, 9.1829, 'Europe/Berlin'),
    ('Duisburg', 'DE', 51.4344, 6.7623, 'Europe/Berlin'),
    ('Dortmund', 'DE', 51.5136, 7.4653, 'Europe/Berlin'),
    ('Bern', 'CH', 46.9480, 7.4474, 'Europe/Zurich'),
    ('Zurich', 'CH', 47.3769, 8.5417, 'Europe/Zurich'),
    ('Geneva', 'CH', 46.2044, 6.1432, 'Europe/Zurich'),
    ('Vaduz', 'LI', 47.1410, 9.5209, 'Europe/Vaduz'),
    ('Amsterdam', 'NL', 52.3676, 4.9041, 'Europe/Amsterdam'),
    ('Rotterdam', 'NL', 51.9244, 4.4777, 'Europe/Amsterdam'),
    ('The Hague', 'NL', 52.0705, 4.3007, 'Europe/Amsterdam'),
    ('Brussels', 'BE', 50.8503, 4.3517, 'Europe/Brussels'),
    ('Antwerp', 'BE', 51.2194, 4.4025, 'Europe/Brussels'),
    ('Luxembourg', 'LU', 49.6116, 6.1319, 'Europe/Luxembourg'),
    ('Paris', 'FR', 48.8566, 2.3522, 'Europe/Paris'),
    ('Marseille', 'FR', 43.2965, 5.3698, 'Europe/Paris'),
    ('Lyon', 'FR', 45.7640, 4.8357, 'Europe/Paris'),
    ('Lille', 'FR', 50.6292, 3.0573, 'Europe/Paris'),
    ('Toulouse', 'FR', 43.6047, 1.4442, 'Europe/Paris'),
    ('Strasbourg', 'FR', 48.5734, 7.7521, 'Europe/Paris'),
    ('Monaco', 'MC', 43.7384, 7.4246, 'Europe/Monaco'),
    ('Andorra la Vella', 'AD', 42.5063, 1.5218, 'Europe/Andorra'),
    ('London', 'GB', 51.5074, -0.1278, 'Europe/London'),
    ('Birmingham', 'GB', 52.4862, -1.8904, 'Europe/London'),
    ('Manchester', 'GB', 53.4808, -2.2426, 'Europe/London'),
    ('Bradford', 'GB', 53.7960, -1.7594, 'Europe/London'),
    ('Leeds', 'GB', 53.8008, -1.5491, 'Europe/London'),
    ('Leicester', 'GB', 52.6369, -1.1398, 'Europe/London'),
    ('Blackburn', 'GB', 53.7480, -2.4821, 'Europe/London'),
    ('Luton', 'GB', 51.8787, -0.4200, 'Europe/London'),
    ('Glasgow', 'GB', 55.8642, -4.2518, 'Europe/London'),
    ('Cardiff', 'GB', 51.4816, -3.1791, 'Europe/London'),
    ('Dublin', 'IE', 53.3498, -6.2603, 'Europe/Dublin'),
    ('Madrid', 'ES', 40.4168, -3.7038, 'Europe/Madrid'),
    ('Barcelona', 'ES', 41.3874, 2.1686, 'Europe/Madrid'),
    ('Granada', 'ES', 37.1773, -3.5986, 'Europe/Madrid'),
    ('Cordoba', 'ES', 37.8882, -4.7794, 'Europe/Madrid'),
    ('Ceuta', 'ES', 35.8894, -5.3213, 'Africa/Ceuta'),
    ('Melilla', 'ES', 35.2923, -2.9381, 'Africa/Ceuta'),
    ('Lisbon', 'PT', 38.7223, -9.1393, 'Europe/Lisbon'),
    ('Rome', 'IT', 41.9028, 12.4964, 'Europe/Rome'),
    ('Milan', 'IT', 45.4642, 9.1900, 'Europe/Rome'),
    ('Palermo', 'IT', 38.1157, 13.3615, 'Europe/Rome'),
    ('San Marino', 'SM', 43.9424, 12.4578, 'Europe/San_Marino'),
    ('Vatican City', 'VA', 41.9029, 12.4534, 'Europe/Vatican'),
    ('Valletta', 'MT', 35.8989, 14.5146, 'Europe/Malta'),
    # The Americas
    ('Washington', 'US', 38.9072, -77.0369, 'America/New_York'),
    ('New York', 'US', 40.7128, -74.0060, 'America/New_York'),
    ('Philadelphia', 'US', 39.9526, -75.1652, 'America/New_York'),
    ('Atlanta', 'US', 33.7490, -84.3880, 'America/New_York'),
    ('Dearborn', 'US', 42.3223, -83.1763, 'America/Detroit'),
    ('Chicago', 'US', 41.8781, -87.6298, 'America/Chicago'),
    ('Houston', 'US', 29.7604, -95.3698, 'America/Chicago'),
    ('Dallas', 'US', 32.7767, -96.7970, 'America/Chicago'),
    ('Minneapolis', 'US', 44.9778, -93.2650, 'America/Chicago'),
    ('Los Angeles', 'US', 34.0522, -118.2437, 'America/Los_Angeles'),
    ('San Francisco', 'US', 37.7749, -122.4194, 'America/Los_Angeles'),
    ('Ottawa', 'CA', 45.4215, -75.6972, 'America/Toronto'),
    ('Toronto', 'CA', 43.6532, -79.3832, 'America/Toronto'),
    ('Mississauga', 'CA', 43.5890, -79.6441, 'America/Toronto'),
    ('Montreal', 'CA', 45.5017, -73.5673, 'America/Toronto'),
    ('Calgary', 'CA', 51.0447, -114.0719, 'America/Edmonton'),
    ('Edmonton', 'CA', 53.5461, -113.4938, 'America/Edmonton'),
    ('Vancouver', 'CA', 49.2827, -123.1207, 'America/Vancouver'),
    ('Mexico City', 'MX', 19.4326, -99.1332, 'America/Mexico_City'),
    ('Guatemala City', 'GT', 14.6349, -90.5069, 'America/Guatemala'),
    ('Belmopan', 'BZ', 17.2510, -88.7590, 'America/Belize'),
    ('San Salvador', 'SV', 13.6929, -89.2182, 'America/El_Salvador'),
    ('Tegucigalpa', 'HN', 14.0723, -87.1921, 'America/Tegucigalpa'),
    ('Managua', 'NI', 12.1150, -86.2362, 'America/Managua'),
    ('San Jose', 'CR', 9.9281, -84.0907, 'America/Costa_Rica'),
    ('Panama City', 'PA', 8.9824, -79.5199, 'America/Panama'),
    ('Havana', 'CU', 23.1136, -82.3666, 'America/Havana'),
    ('Kingston', 'JM', 17.9712, -76.7936, 'America/Jamaica'),
    ('Port-au-Prince', 'HT', 18.5944, -72.3074, 'America/Port-au-Prince'),
    ('Santo Domingo', 'DO', 18.4861, -69.9312, 'America/Santo_Domingo'),
    ('Nassau', 'BS', 25.0443, -77.3504, 'America/Nassau'),
    ('Bridgetown', 'BB', 13.0969, -59.6145, 'America/Barbados'),
    ('Port of Spain', 'TT', 10.6549, -61.5019, 'America/Port_of_Spain'),
    ("St. George's", 'GD', 12.0561, -61.7486, 'America/Grenada'),
    ('Castries', 'LC', 14.0101, -60.9875, 'America/St_Lucia'),
    ('Kingstown', 'VC', 13.1600, -61.2248, 'America/St_Vincent'),
    ("St. John's", 'AG', 17.1274, -61.8468, 'America/Antigua'),
    ('Roseau', 'DM', 15.3092, -61.3794, 'America/Dominica'),
    ('Basseterre', 'KN', 17.3026, -62.7177, 'America/St_Kitts'),
    ('Georgetown', 'GY', 6.8013, -58.1551, 'America/Guyana'),
    ('Paramaribo', 'SR', 5.8520, -55.2038, 'America/Paramaribo'),
    ('Caracas', 'VE', 10.4806, -66.9036, 'America/Caracas'),
    ('Bogota', 'CO', 4.7110, -74.0721, 'America/Bogota'),
    ('Quito', 'EC', -0.1807, -78.4678, 'America/Guayaquil'),
    ('Lima', 'PE', -12.0464, -77.0428, 'America/Lima'),
    ('La Paz', 'BO', -16.4897, -68.1193, 'America/La_Paz'),
    ('Sucre', 'BO', -19.0196, -65.2619, 'America/La_Paz'),
    ('Santiago', 'CL', -33.4489, -70.6693, 'America/Santiago'),
    ('Buenos Aires', 'AR', -34.6037, -58.3816, 'America/Argentina/Buenos_Aires'),
    ('Montevideo', 'UY', -34.9011, -56.1645, 'America/Montevideo'),
    ('Asuncion', 'PY', -25.2637, -57.5759, 'America/Asuncion'),
    ('Brasilia', 'BR', -15.7939, -47.8828, 'America/Sao_Paulo'),
    ('Sao Paulo', 'BR', -23.5505, -46.6333, 'America/Sao_Paulo'),
    ('Foz do Iguacu', 'BR', -25.5469, -54.5882, 'America/Sao_Paulo'),
    # Oceania
    ('Canberra', 'AU', -35.2809, 149.1300, 'Australia/Sydney'),
    ('Sydney', 'AU', -33.8688, 151.2093, 'Australia/Sydney'),
    ('Melbourne', 'AU', -37.8136, 144.9631, 'Australia/Melbourne'),
    ('Brisbane', 'AU', -27.4698, 153.0251, 'Australia/Brisbane'),
    ('Perth', 'AU', -31.9505, 115.8605, 'Australia/Perth'),
    ('Adelaide', 'AU', -34.9285, 138.6007, 'Australia/Adelaide'),
    ('Wellington', 'NZ', -41.2865, 174.7762, 'Pacific/Auckland'),
    ('Auckland', 'NZ', -36.8485, 174.7633, 'Pacific/Auckland'),
    ('Suva', 'FJ', -18.1416, 178.4419, 'Pacific/Fiji'),
    ('Port Moresby', 'PG', -9.4438, 147.1803, 'Pacific/Port_Moresby'),
    ('Honiara', 'SB', -9.4456, 159.9729, 'Pacific/Guadalcanal'),
    ('Port Vila', 'VU', -17.7333, 168.3273, 'Pacific/Efate'),
    ('Apia', 'WS', -13.8506, -171.7513, 'Pacific/Apia'),
    ("Nuku'alofa", 'TO', -21.1394, -175.2032, 'Pacific/Tongatapu'),
    ('South Tarawa', 'KI', 1.3290, 172.9790, 'Pacific/Tarawa'),
    ('Majuro', 'MH', 7.0897, 171.3803, 'Pacific/Majuro'),
    ('Palikir', 'FM', 6.9248, 158.1611, 'Pacific/Pohnpei'),
    ('Ngerulmud', 'PW', 7.5006, 134.6242, 'Pacific/Palau'),
    ('Yaren', 'NR', -0.5477, 166.9209, 'Pacific/Nauru'),
    ('Funafuti', 'TV', -8.5211, 179.1983, 'Pacific/Funafuti'),
]

# Countries that the time-zone database's country table lacks.
EXTRA_COUNTRIES = {'XK': 'Kosovo'}
# Zones that the time-zone database gives no country of their own but that serve it.
EXTRA_ZONES = {('XK', 'Europe/Belgrade')}

# A zone-derived city this close to a listed one of the same country stands for the same place.
SAME_PLACE_KM = 50

# Zones newer than the ICU of the platforms we build on (Debian 12 ships ICU 72). The settings form
# accepts only zones that ICU knows, so a city in one of these could never be saved.
NEWER_THAN_ICU = {'America/Ciudad_Juarez', 'America/Coyhaique'}

COORDINATES = re.compile(r'^([+-])(\d{2})(\d{2})(\d{2})?([+-])(\d{3})(\d{2})(\d{2})?$')


def fail(message):
    sys.exit('gen_prayer_cities: ' + message)


def degrees(sign, whole, minutes, seconds):
    value = int(whole) + int(minutes) / 60 + int(seconds or 0) / 3600
    return round(-value if sign == '-' else value, 4)


def table(path):
    with open(path, encoding='utf-8') as source:
        for line in source:
            if line.startswith('#') or not line.strip():
                continue
            yield line.rstrip('\n').split('\t')


def distance_km(a, b):
    """The great-circle distance of two (latitude, longitude) points."""
    (lat1, lon1), (lat2, lon2) = [(math.radians(lat), math.radians(lon)) for lat, lon in (a, b)]
    h = (math.sin((lat2 - lat1) / 2) ** 2
         + math.cos(lat1) * math.cos(lat2) * math.sin((lon2 - lon1) / 2) ** 2)
    return 2 * 6371 * math.asin(math.sqrt(h))


def check_listed(cities, zones_of, zoneinfo_folder):
    for city in cities:
        code, zone = city['code'], city['timeZone']
        where = '%s, %s' % (city['label'], code)
        if (code, zone) not in zones_of:
            fail('%s: %s is not a zone of that country' % (where, zone))
        if not os.path.isfile(os.path.join(zoneinfo_folder, zone)):
            fail('%s: no zone file %s' % (where, zone))
        # Standard time, the smaller of a winter's and a summer's offset.
        tz = zoneinfo.ZoneInfo(zone)
        offset = min(datetime.datetime(2026, month, 15, 12, tzinfo=tz).utcoffset().total_seconds()
                     for month in (1, 7)) / 3600
        gap = abs(city['longitude'] / 15 - offset)
        if min(gap, 24 - gap) > 3:
            fail('%s: longitude %s is far from the offset of %s' % (where, city['longitude'], zone))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--zoneinfo', default='/usr/share/zoneinfo')
    parser.add_argument('--out', default=os.path.join(
        os.path.dirname(__file__), '..', 'assets', 'data', 'prayer-cities.json'))
    args = parser.parse_args()

    countries = {fields[0]: fields[1] for fields in table(os.path.join(args.zoneinfo, 'iso3166.tab'))}
    countries.update(EXTRA_COUNTRIES)
    zones_of = set(EXTRA_ZONES)
    for name in ('zone.tab', 'zone1970.tab'):
        for fields in table(os.path.join(args.zoneinfo, name)):
            zones_of.update((code, fields[2]) for code in fields[0].split(','))

    cities = [{'label': label, 'country': countries['BD'], 'latitude': latitude,
               'longitude': longitude, 'timeZone': 'Asia/Dhaka'}
              for label, latitude, longitude in BANGLADESH]
    taken = {(city['label'], city['country']) for city in cities}

    listed = []
    for label, code, latitude, longitude, zone in CITIES:
        if code not in countries:
            fail('%s: unknown country code %s' % (label, code))
        if (label, countries[code]) in taken:
            fail('%s, %s: listed twice' % (label, code))
        taken.add((label, countries[code]))
        listed.append({'label': label, 'code': code, 'latitude': latitude,
                       'longitude': longitude, 'timeZone': zone})
    check_listed(listed, zones_of, args.zoneinfo)

    zones = []
    for fields in table(os.path.join(args.zoneinfo, 'zone1970.tab')):
        codes, place, zone = fields[0], fields[1], fields[2]
        if zone.startswith('Antarctica/') or zone in NEWER_THAN_ICU:
            continue
        match = COORDINATES.match(place)
        if not match:
            fail('%s: unreadable coordinates %s' % (zone, place))
        code = codes.split(',')[0]
        if code not in countries:
            fail('%s: unknown country code %s' % (zone, code))
        label = zone.rsplit('/', 1)[-1].replace('_', ' ')
        point = (degrees(*match.group(1, 2, 3, 4)), degrees(*match.group(5, 6, 7, 8)))
        if (label, countries[code]) in taken or any(
                city['code'] == code
                and distance_km(point, (city['latitude'], city['longitude'])) < SAME_PLACE_KM
                for city in listed):
            continue
        taken.add((label, countries[code]))
        zones.append({'label': label, 'country': countries[code], 'latitude': point[0],
                      'longitude': point[1], 'timeZone': zone})

    others = [{'label': city['label'], 'country': countries[city['code']],
               'latitude': city['latitude'], 'longitude': city['longitude'],
               'timeZone': city['timeZone']} for city in listed] + zones
    others.sort(key=lambda city: (city['label'].casefold(), city['country']))

    lines = [json.dumps(city, ensure_ascii=False) for city in cities + others]
    with open(args.out, 'w', encoding='utf-8') as out:
        out.write('[\n' + ',\n'.join(lines) + '\n]\n')


if __name__ == '__main__':
    main()
