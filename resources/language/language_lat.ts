<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="uz_UZ">
<context>
    <name>AboutPage</name>
    <message>
        <source>«Равсал» дастури ҳақида</source>
        <translation>“Ravsal” dasturi haqida</translation>
    </message>
</context>
<context>
    <name>AppUpdater</name>
    <message>
        <source>Дастурни янгилаш</source>
        <translation>Dasturni yangilash</translation>
    </message>
    <message>
        <source>Дастурнинг охирги нашри юкланмоқда: </source>
        <translation>Dasturning oxirgi nashri yuklanmoqda: </translation>
    </message>
    <message>
        <source>Дастурнинг янги нашрини юклаб бўлмади</source>
        <translation>Dasturning yangi nashrini yuklab bo'lmadi</translation>
    </message>
    <message>
        <source>Янги нашр: </source>
        <translation>Yangi nashr: </translation>
    </message>
</context>
<context>
    <name>BookDetail</name>
    <message>
        <source>Бепул китоб ҳам ҳисобингизга ёзилади: уни бошқа компьютерда ҳам юклаб олиш, хатчўп ва изоҳларни сақлаш учун аввал тизимга киринг.</source>
        <translation>Bepul kitob ham hisobingizga yoziladi: uni boshqa kompyuterda ham yuklab olish, xatcho'p va izohlarni saqlash uchun avval tizimga kiring.</translation>
    </message>
    <message>
        <source>Нашр: </source>
        <translation>Nashr: </translation>
    </message>
    <message>
        <source> сўм</source>
        <translation> so'm</translation>
    </message>
    <message>
        <source>Юклаш</source>
        <translation>Yuklash</translation>
    </message>
    <message>
        <source>Ўқиш</source>
        <translation>O'qish</translation>
    </message>
    <message>
        <source>Харид қилиш</source>
        <translation>Xarid qilish</translation>
    </message>
    <message>
        <source>Харид қилишдан аввал тизимга кириш керак.</source>
        <translation>Xarid qilishdan avval tizimga kirish kerak.</translation>
    </message>
    <message>
        <source>Кириш</source>
        <translation>Kirish</translation>
    </message>
    <message>
        <source>Бекор қилиш</source>
        <translation>Bekor qilish</translation>
    </message>
    <message>
        <source>Янгилаш</source>
        <translation>Yangilash</translation>
    </message>
    <message>
        <source>Китоб сотиб олинди. Юклаб оласизми?</source>
        <translation>Kitob sotib olindi. Yuklab olasizmi?</translation>
    </message>
    <message>
        <source>Кейинроқ</source>
        <translation>Keyinroq</translation>
    </message>
    <message>
        <source>Юклаш узилди. Қайта уриниб кўринг.</source>
        <translation>Yuklash uzildi. Qayta urinib ko'ring.</translation>
    </message>
</context>
<context>
    <name>BookmarkPage</name>
    <message>
        <source>-боб, </source>
        <translation>-bob, </translation>
    </message>
    <message>
        <source>кириш</source>
        <translation>kirish</translation>
    </message>
    <message>
        <source>-ҳадис</source>
        <translation>-hadis</translation>
    </message>
    <message>
        <source>Охирги ўқилган</source>
        <translation>Oxirgi o'qilgan</translation>
    </message>
    <message>
        <source>Хатчўп ва изоҳларни файлга ёзиш</source>
        <translation>Xatcho'p va izohlarni faylga yozish</translation>
    </message>
</context>
<context>
    <name>BooksPage</name>
    <message>
        <source>Юкланган</source>
        <translation>Yuklangan</translation>
    </message>
    <message>
        <source>Бепул</source>
        <translation>Bepul</translation>
    </message>
    <message>
        <source>Сотиб олинган</source>
        <translation>Sotib olingan</translation>
    </message>
    <message>
        <source>«Равсал» рўйхати</source>
        <translation>“Ravsal” ro'yxati</translation>
    </message>
    <message>
        <source> сўм</source>
        <translation> so'm</translation>
    </message>
    <message>
        <source>Интернетга уланганмисиз?</source>
        <translation>Internetga ulanganmisiz?</translation>
    </message>
    <message>
        <source>Қайта уриниш</source>
        <translation>Qayta urinish</translation>
    </message>
    <message>
        <source>Юклаш навбатида</source>
        <translation>Yuklash navbatida</translation>
    </message>
    <message>
        <source>Юкланмоқда: %1%</source>
        <translation>Yuklanmoqda: %1%</translation>
    </message>
    <message>
        <source>Юкланмоқда…</source>
        <translation>Yuklanmoqda…</translation>
    </message>
    <message>
        <source>Тайёрланмоқда…</source>
        <translation>Tayyorlanmoqda…</translation>
    </message>
    <message>
        <source>Юклаб бўлмади</source>
        <translation>Yuklab bo'lmadi</translation>
    </message>
</context>
<context>
    <name>BurgerMenu</name>
    <message>
        <source>«Равсал»</source>
        <translation>“Ravsal”</translation>
    </message>
</context>
<context>
    <name>DbManager</name>
    <message>
        <source>Мундарижа</source>
        <translation>Mundarija</translation>
    </message>
</context>
<context>
    <name>DownloadProgress</name>
    <message>
        <source>Бекор қилиш</source>
        <translation>Bekor qilish</translation>
    </message>
    <message>
        <source>Китоб тайёрланмоқда…</source>
        <translation>Kitob tayyorlanmoqda…</translation>
    </message>
    <message>
        <source>Юклаш тўхтаб қолди, кутилмоқда…</source>
        <translation>Yuklash to'xtab qoldi, kutilmoqda…</translation>
    </message>
    <message>
        <source>Навбатда: олдинги китоб юкланмоқда</source>
        <translation>Navbatda: oldingi kitob yuklanmoqda</translation>
    </message>
</context>
<context>
    <name>DrawerMenu</name>
    <message>
        <source>Клавиатура тугмалари (F1)</source>
        <translation>Klaviatura tugmalari (F1)</translation>
    </message>
    <message>
        <source>Тунги режим</source>
        <translation>Tungi rejim</translation>
    </message>
    <message>
        <source>Тизимга кириш</source>
        <translation>Tizimga kirish</translation>
    </message>
    <message>
        <source>Тизимдан чиқиш</source>
        <translation>Tizimdan chiqish</translation>
    </message>
    <message>
        <source>Янгиликлар</source>
        <translation>Yangiliklar</translation>
    </message>
    <message>
        <source>Дастур ҳақида</source>
        <translation>Dastur haqida</translation>
    </message>
    <message>
        <source>«Равсал»</source>
        <translation>“Ravsal”</translation>
    </message>
    <message>
        <source>Жорий нашр: </source>
        <translation>Joriy nashr: </translation>
    </message>
    <message>
        <source>© «Вадрикс» нашриёти, &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</source>
        <translation>© “Vadriks” nashriyoti, &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Профил</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Синхронланмоқда…</source>
        <translation>Sinxronlanmoqda…</translation>
    </message>
    <message>
        <source>Синхронланмади: </source>
        <translation>Sinxronlanmadi: </translation>
    </message>
    <message>
        <source>Охирги марта: </source>
        <translation>Oxirgi marta: </translation>
    </message>
    <message>
        <source>Синхронланди: </source>
        <translation>Sinxronlandi: </translation>
    </message>
    <message>
        <source>Ҳали синхронланмаган</source>
        <translation>Hali sinxronlanmagan</translation>
    </message>
    <message>
        <source>Юборилмаган ўзгаришлар: </source>
        <translation>Yuborilmagan o'zgarishlar: </translation>
    </message>
    <message>
        <source>Хатчўп, изоҳ ва ўқилган жойлар бошқа компьютерларингиз билан синхронланади. Ҳозир синхронлаш учун босинг.</source>
        <translation>Xatcho'p, izoh va o'qilgan joylar boshqa kompyuterlaringiz bilan sinxronlanadi. Hozir sinxronlash uchun bosing.</translation>
    </message>
</context>
<context>
    <name>GoToHadith</name>
    <message>
        <source>Аввал китобни очинг</source>
        <translation>Avval kitobni oching</translation>
    </message>
    <message>
        <source>Бу китобда %1 рақамли ҳадис йўқ</source>
        <translation>Bu kitobda %1 raqamli hadis yo'q</translation>
    </message>
    <message>
        <source>Ҳадис рақамини ёки китоб:боб:ҳадис рақамларини киритинг</source>
        <translation>Hadis raqamini yoki kitob:bob:hadis raqamlarini kiriting</translation>
    </message>
    <message>
        <source>Ҳадисга ўтиш</source>
        <translation>Hadisga o'tish</translation>
    </message>
    <message>
        <source>Масалан: 25 ёки 1:2:25</source>
        <translation>Masalan: 25 yoki 1:2:25</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Yopish</translation>
    </message>
    <message>
        <source>Ўтиш</source>
        <translation>O'tish</translation>
    </message>
</context>
<context>
    <name>HadithListPage</name>
    <message>
        <source>-китоб, </source>
        <translation>-kitob, </translation>
    </message>
    <message>
        <source>-боб, </source>
        <translation>-bob, </translation>
    </message>
    <message>
        <source>-ҳадис</source>
        <translation>-hadis</translation>
    </message>
    <message>
        <source>.    Топилган сўзлар сони: </source>
        <translation>.    Topilgan so'zlar soni: </translation>
    </message>
    <message>
        <source>Нусха олиш</source>
        <translation>Nusxa olish</translation>
    </message>
    <message>
        <source>Изоҳни таҳрирлаш</source>
        <translation>Izohni tahrirlash</translation>
    </message>
    <message>
        <source>Изоҳ ёзиш</source>
        <translation>Izoh yozish</translation>
    </message>
</context>
<context>
    <name>KitaabListPage</name>
    <message>
        <source>КИТОБ МУҚАДДИМАСИ</source>
        <translation>KITOB MUQADDIMASI</translation>
    </message>
    <message>
        <source>ИМОМ VEDIVAV</source>
        <translation>IMOM VEDIVAV</translation>
    </message>
    <message>
        <source>ИЛОВАЛАР</source>
        <translation>ILOVALAR</translation>
    </message>
</context>
<context>
    <name>LeftPage</name>
    <message>
        <source>ZARUVED VEDIVAV</source>
        <translation>ZARUVED VEDIVAV</translation>
    </message>
    <message>
        <source>ХАТЧЎП</source>
        <translation>XATCHO'P</translation>
    </message>
</context>
<context>
    <name>BookSelectionFlow</name>
    <message>
        <source>Рўйхатдан ўтдингиз. Энди «Кириш»ни босинг.</source>
        <translation>Ro'yxatdan o'tdingiz. Endi “Kirish”ni bosing.</translation>
    </message>
</context>
<context>
    <name>LoginPage</name>
    <message>
        <source>Кириш</source>
        <translation>Kirish</translation>
    </message>
    <message>
        <source>Мобил телефон ёки email</source>
        <translation>E-mail yoki telefon</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Parol</translation>
    </message>
    <message>
        <source>Elektron manzilingizni kiriting</source>
        <translation>E-mail manzilini yozing</translation>
    </message>
    <message>
        <source>Maxfiy kodingizni kiriting</source>
        <translation>Parolni yozing</translation>
    </message>
    <message>
        <source>&lt;a&gt;Рўйхатдан ўтиш&lt;/a&gt;</source>
        <translation>&lt;a&gt;Ro'yxatdan o'tish&lt;/a&gt;</translation>
    </message>
    <message>
        <source>&lt;a&gt;Қайта тиклаш&lt;/a&gt;</source>
        <translation>&lt;a&gt;Parolni tiklash&lt;/a&gt;</translation>
    </message>
    <message>
        <source>yoki</source>
        <translation>yoki</translation>
    </message>
    <message>
        <source>Boshqa xizmatlar orqali kirish:</source>
        <translation>Boshqa xizmatlar orqali kirish:</translation>
    </message>
    <message>
        <source>Facebook</source>
        <translation>Facebook</translation>
    </message>
    <message>
        <source>Google</source>
        <translation>Google</translation>
    </message>
    <message>
        <source>Яндекс</source>
        <translation>Yandeks</translation>
    </message>
    <message>
        <source># orqali kirish ...</source>
        <translation># orqali kirish ...</translation>
    </message>
    <message>
        <source>Bekor qilish</source>
        <translation>Bekor qilish</translation>
    </message>
    <message>
        <source>коммент</source>
        <translation>* Noshirning saytidagi profilingiz bilan ham kirishingiz mumkin: &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</translation>
    </message>
</context>
<context>
    <name>MainPage</name>
    <message>
        <source>«Равсал»</source>
        <translation>“Ravsal”</translation>
    </message>
    <message>
        <source>Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг.</source>
        <translation>Kitob fayli yo'q, shikastlangan yoki uni o'qib bo'lmaydi. Kitobni qayta yuklab oling.</translation>
    </message>
    <message>
        <source>Дастур маълумотлари файлини ўқиб бўлмади. Хатчўплар ва созламалар сақланмайди.</source>
        <translation>Dastur maʼlumotlari faylini o'qib bo'lmadi. Xatcho'plar va sozlamalar saqlanmaydi.</translation>
    </message>
    <message>
        <source>Бу ҳавола очилмайди, фақат унинг манзили кўрсатилади:</source>
        <translation>Bu havola ochilmaydi, faqat uning manzili ko'rsatiladi:</translation>
    </message>
    <message>
        <source>Қайта юклаш</source>
        <translation>Qayta yuklash</translation>
    </message>
    <message>
        <source>Кейинроқ</source>
        <translation>Keyinroq</translation>
    </message>
    <message>
        <source>Китоб файлининг бир қисми шикастланган, уни ўқиб бўлмайди.</source>
        <translation>Kitob faylining bir qismi shikastlangan, uni o'qib bo'lmaydi.</translation>
    </message>
    <message>
        <source>Дастур маълумотлари файли шикастланган эди: у сақлаб қўйилди ва янгиси яратилди. Тизимга қайта киринг.</source>
        <translation>Dastur maʼlumotlari fayli shikastlangan edi: u saqlab qo'yildi va yangisi yaratildi. Tizimga qayta kiring.</translation>
    </message>
    <message>
        <source>Хатчўп ва изоҳлар файлга ёзилди:</source>
        <translation>Xatcho'p va izohlar faylga yozildi:</translation>
    </message>
    <message>
        <source>Файлга ёзиб бўлмади:</source>
        <translation>Faylga yozib bo'lmadi:</translation>
    </message>
    <message>
        <source>«%1» юкланмади.</source>
        <translation>«%1» yuklanmadi.</translation>
    </message>
</context>
<context>
    <name>NotesExporter</name>
    <message>
        <source>%1-китоб, %2-боб, %3-ҳадис</source>
        <translation>%1-kitob, %2-bob, %3-hadis</translation>
    </message>
    <message>
        <source>Хатчўп қўйилган</source>
        <translation>Xatcho'p qo'yilgan</translation>
    </message>
    <message>
        <source>Изоҳ</source>
        <translation>Izoh</translation>
    </message>
    <message>
        <source>Бу китобда хатчўп ва изоҳ йўқ.</source>
        <translation>Bu kitobda xatcho'p va izoh yo'q.</translation>
    </message>
    <message>
        <source>Хатчўплар ва изоҳларни сақлаш</source>
        <translation>Xatcho'plar va izohlarni saqlash</translation>
    </message>
    <message>
        <source>Markdown (*.md)</source>
        <translation>Markdown (*.md)</translation>
    </message>
    <message>
        <source>Жилд:</source>
        <translation>Jild:</translation>
    </message>
    <message>
        <source>Файл номи:</source>
        <translation>Fayl nomi:</translation>
    </message>
    <message>
        <source>Файл тури:</source>
        <translation>Fayl turi:</translation>
    </message>
    <message>
        <source>Сақлаш</source>
        <translation>Saqlash</translation>
    </message>
    <message>
        <source>Бекор қилиш</source>
        <translation>Bekor qilish</translation>
    </message>
</context>
<context>
    <name>Updates</name>
    <message>
        <source>Жорий нашр: </source>
        <translation>Joriy nashr: </translation>
    </message>
</context>
<context>
    <name>MessageShow</name>
    <message>
        <source>Ха</source>
        <translation>Ha</translation>
    </message>
    <message>
        <source>Йўқ</source>
        <translation>Yo'q</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Yopish</translation>
    </message>
</context>
<context>
    <name>NewsContent</name>
    <message>
        <source>Янгиликлар сахифаси</source>
        <translation>Yangiliklar sahifasi</translation>
    </message>
</context>
<context>
    <name>NewsList</name>
    <message>
        <source>Янгиликлар саҳифаси</source>
        <translation>Yangiliklar sahifasi</translation>
    </message>
    <message>
        <source>Янгиликлар мавжуд эмас</source>
        <translation>Yangiliklar mavjud emas</translation>
    </message>
</context>
<context>
    <name>RecoverPasswordPage</name>
    <message>
        <source>Паролни тиклаш</source>
        <translation>Parolni tiklash</translation>
    </message>
    <message>
        <source>Паролни тиклаш учун рўйхатдан ўтган емаил ёки мобил телефон рақамини киритинг</source>
        <translation>Parolni tiklash uchun ro'yxatdan o'tgan e-mail yoki mobil telefon raqamini kiriting</translation>
    </message>
    <message>
        <source>Логин</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Юбориш</source>
        <translation>Yuborish</translation>
    </message>
    <message>
        <source>Loginni kiriting</source>
        <translation>Loginni kiriting</translation>
    </message>
</context>
<context>
    <name>RecoverSmsConfirm</name>
    <message>
        <source>SMS ни киритиш</source>
        <translation>Tasdiqlash kodini kiritish</translation>
    </message>
    <message>
        <source>Sizning raqamingizga tasdiqlash uchun kod yuborildi</source>
        <translation>Ko'rsatilgan mobil telefonga sms orqali yuborilgan kodni kiriting</translation>
    </message>
    <message>
        <source>смс код</source>
        <translation>Kod</translation>
    </message>
</context>
<context>
    <name>RegisterPage</name>
    <message>
        <source>Рўйхатдан ўтиш</source>
        <translation>Ro'yxatdan o'tish</translation>
    </message>
    <message>
        <source>Янги логин учун e-mail ёки мобил телефон</source>
        <translation>Login (e-mail yoki telefon raqami)</translation>
    </message>
    <message>
        <source>Пароль</source>
        <translation>Parol</translation>
    </message>
    <message>
        <source>Паролни яна ёзинг</source>
        <translation>Parolni yana yozing</translation>
    </message>
    <message>
        <source>Davom etish</source>
        <translation>Davom etish</translation>
    </message>
    <message>
        <source>Elektron manzilingizni kiriting</source>
        <translation>Loginni kiriting</translation>
    </message>
    <message>
        <source>Elektron manzilni yoki telefon raqamni to'g'ri kiriting</source>
        <translation>Loginni to'g'ri kiriting</translation>
    </message>
    <message>
        <source>Maxfiy kodingizni kiriting</source>
        <translation>Parolni kiriting</translation>
    </message>
    <message>
        <source>Maxfiy kod kamida 8 simvoldan iborat bo'lishi kerak</source>
        <translation>Parolda kamida 6 ta belgi bo'lishi kerak</translation>
    </message>
    <message>
        <source>Maxfiy kodingizni qayta kiriting</source>
        <translation>Parolni yana yozing</translation>
    </message>
    <message>
        <source>Maxfiy kodlar bir hil emas</source>
        <translation>Parollar bir xil emas</translation>
    </message>
    <message>
        <source>коммент</source>
        <translation>* Ro'yxatdan o'tganingizdan so'ng shu profil noshirning barcha dasturlarida ishlaydi.&lt;br&gt;Batafsil maʼlumot: &lt;a href="https://vadrix.uz"&gt;vadrix.uz&lt;/a&gt;</translation>
    </message>
    <message>
        <source>Телефон рақами шундай ёзилади: +998 90 123 45 67</source>
        <translation>Telefon raqami shunday yoziladi: +998 90 123 45 67</translation>
    </message>
</context>
<context>
    <name>RegisterPage2</name>
    <message>
        <source>Рўйхатдан ўтиш</source>
        <translation>Ro'yxatdan o'tish</translation>
    </message>
    <message>
        <source>Исм ва фамилия</source>
        <translation>Ism va familiya</translation>
    </message>
    <message>
        <source>Шаҳар</source>
        <translation>Shahar</translation>
    </message>
    <message>
        <source>Телефон рақам</source>
        <translation>Telefon raqam</translation>
    </message>
    <message>
        <source>Хизмат кўрсатиш тартиб ва шартлари</source>
        <translation>Xizmat ko'rsatish tartib va shartlari</translation>
    </message>
    <message>
        <source> билан танишдим ва розиман</source>
        <translation> bilan tanishdim va roziman</translation>
    </message>
    <message>
        <source>Ism va familiyangizni kiriting</source>
        <translation>Ism va familiyangizni kiriting</translation>
    </message>
</context>
<context>
    <name>ResetPasswordPage</name>
    <message>
        <source>Янги пароль киритиш</source>
        <translation>Yangi parol kiritish</translation>
    </message>
    <message>
        <source>Yangi parolingizni kiriting</source>
        <translation>Yangi parolni yozing</translation>
    </message>
    <message>
        <source>Parolni qayta kiriting</source>
        <translation>Parolni qayta kiriting</translation>
    </message>
    <message>
        <source>Yuborish</source>
        <translation>Yuborish</translation>
    </message>
    <message>
        <source>Parollar 6 ta simvoldan kam bo'lishi mumkin emas</source>
        <translation>Parolda kamida 6 ta belgi bo'lishi kerak</translation>
    </message>
    <message>
        <source>Parollar bir hil emas, iltimos qayta tering</source>
        <translation>Parollar bir xil emas</translation>
    </message>
</context>
<context>
    <name>Search</name>
    <message>
        <source>Излаш</source>
        <translation>Izlash</translation>
    </message>
    <message>
        <source>Барча китоблардан излаш</source>
        <translation>Barcha kitoblardan izlash</translation>
    </message>
    <message>
        <source>Шу китобдан излаш</source>
        <translation>Shu kitobdan izlash</translation>
    </message>
    <message>
        <source>Тайёрланмоқда…</source>
        <translation>Tayyorlanmoqda…</translation>
    </message>
</context>
<context>
    <name>SearchPage</name>
    <message>
        <source>Ushbu so'z bo'yicha ma'lumot topilmadi</source>
        <translation>Hadislar topilmadi</translation>
    </message>
    <message>
        <source>Topilgan mavzular </source>
        <translation>Topilgan hadislar </translation>
    </message>
    <message>
        <source>Кўпроқ</source>
        <translation>Ko'proq</translation>
    </message>
    <message>
        <source>Китоб файли йўқ, шикастланган ёки уни ўқиб бўлмайди. Китобни қайта юклаб олинг.</source>
        <translation>Kitob fayli yo'q, shikastlangan yoki uni o'qib bo'lmaydi. Kitobni qayta yuklab oling.</translation>
    </message>
    <message>
        <source>Барча китоблардан изланмоқда...</source>
        <translation>Barcha kitoblardan izlanmoqda...</translation>
    </message>
    <message>
        <source>Китоб файлининг бир қисми шикастланган, ундан излаб бўлмайди. Китобни қайта юклаб олинг.</source>
        <translation>Kitob faylining bir qismi shikastlangan, undan izlab bo'lmaydi. Kitobni qayta yuklab oling.</translation>
    </message>
</context>
<context>
    <name>ShortcutHelp</name>
    <message>
        <source>Янгиликлар рўйхатига қайтиш</source>
        <translation>Yangiliklar ro'yxatiga qaytish</translation>
    </message>
    <message>
        <source>Китоблар рўйхати</source>
        <translation>Kitoblar ro'yxati</translation>
    </message>
    <message>
        <source>Менюни очиш</source>
        <translation>Menyuni ochish</translation>
    </message>
    <message>
        <source>Қидирув майдонига ўтиш</source>
        <translation>Qidiruv maydoniga o'tish</translation>
    </message>
    <message>
        <source>Ҳарфни катталаштириш</source>
        <translation>Harfni kattalashtirish</translation>
    </message>
    <message>
        <source>Ҳарфни кичрайтириш</source>
        <translation>Harfni kichraytirish</translation>
    </message>
    <message>
        <source>Олдинги ёки кейинги боб; рўйхатда китоб танлаш</source>
        <translation>Oldingi yoki keyingi bob; ro'yxatda kitob tanlash</translation>
    </message>
    <message>
        <source>Кейинги майдон</source>
        <translation>Keyingi maydon</translation>
    </message>
    <message>
        <source>Юбориш ёки кейинги майдон</source>
        <translation>Yuborish yoki keyingi maydon</translation>
    </message>
    <message>
        <source>Ойнани ёпиш</source>
        <translation>Oynani yopish</translation>
    </message>
    <message>
        <source>Шу рўйхат</source>
        <translation>Shu ro'yxat</translation>
    </message>
    <message>
        <source>Клавиатура тугмалари</source>
        <translation>Klaviatura tugmalari</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Yopish</translation>
    </message>
    <message>
        <source>Ҳадисга ўтиш: рақами ёки китоб:боб:ҳадис</source>
        <translation>Hadisga o'tish: raqami yoki kitob:bob:hadis</translation>
    </message>
</context>
<context>
    <name>SmsConfirmPage</name>
    <message>
        <source>SMS ни киритиш</source>
        <translation>Tasdiqlash kodini kiritish</translation>
    </message>
    <message>
        <source>Tasdiqlash</source>
        <translation>Tasdiqlash</translation>
    </message>
    <message>
        <source>Sizning raqamingizga tasdiqlash uchun kod yuborildi</source>
        <translation>Ko'rsatilgan mobil telefonga sms orqali kod yuborildi</translation>
    </message>
    <message>
        <source>Кодни киритинг</source>
        <translation>Kod</translation>
    </message>
    <message>
        <source>СМС кодни қайта юбориш</source>
        <translation>Tasdiqlash kodini qayta yuborish</translation>
    </message>
</context>
<context>
    <name>TopMenu</name>
    <message>
        <source>«Равсал» ўқувчиларига</source>
        <translation>“Ravsal” o'quvchilariga</translation>
    </message>
    <message>
        <source>Китоблар</source>
        <translation>Kitoblar</translation>
    </message>
    <message>
        <source>Кирилл</source>
        <translation>Kirill</translation>
    </message>
    <message>
        <source>Lotin</source>
        <translation>Lotin</translation>
    </message>
    <message>
        <source>Юкланаётган китоблар: %1</source>
        <translation>Yuklanayotgan kitoblar: %1</translation>
    </message>
</context>
<context>
    <name>UserMessage</name>
    <message>
        <source>Сессия муддати тугади. Илтимос, қайта киринг.</source>
        <translation>Sessiya muddati tugadi. Iltimos, qayta kiring.</translation>
    </message>
    <message>
        <source>Телефон рақами ёки электрон манзил нотўғри</source>
        <translation>Telefon raqami yoki elektron manzil noto'g'ri</translation>
    </message>
    <message>
        <source>Бу рақам учун тасдиқланадиган рўйхатдан ўтиш йўқ. Қайта рўйхатдан ўтинг.</source>
        <translation>Bu raqam uchun tasdiqlanadigan ro'yxatdan o'tish yo'q. Qayta ro'yxatdan o'ting.</translation>
    </message>
    <message>
        <source>Сервер СМС кодни қайта юбора олмайди. Код келмаган бўлса, орқага қайтиб, рўйхатдан қайта ўтинг.</source>
        <translation>Server SMS kodni qayta yubora olmaydi. Kod kelmagan bo'lsa, orqaga qaytib, ro'yxatdan qayta o'ting.</translation>
    </message>
    <message>
        <source>Рўйхатдан ўтиш учун хизмат кўрсатиш шартларига розилигингизни белгиланг.</source>
        <translation>Ro'yxatdan o'tish uchun xizmat ko'rsatish shartlariga roziligingizni belgilang.</translation>
    </message>
    <message>
        <source>%1 сония</source>
        <translation>%1 soniya</translation>
    </message>
    <message>
        <source>%1 дақиқа</source>
        <translation>%1 daqiqa</translation>
    </message>
    <message>
        <source>Кириш уринишлари жуда кўп бўлди. %1дан сўнг қайта уриниб кўринг.</source>
        <translation>Kirish urinishlari juda ko'p bo'ldi. %1dan so'ng qayta urinib ko'ring.</translation>
    </message>
    <message>
        <source>СМС яқинда юборилган. Янги кодни %1дан сўнг сўраш мумкин.</source>
        <translation>SMS yaqinda yuborilgan. Yangi kodni %1dan so'ng so'rash mumkin.</translation>
    </message>
    <message>
        <source>Dasturda xatolik yuz berdi</source>
        <translation>Dasturda xatolik yuz berdi</translation>
    </message>
    <message>
        <source>Serverda xatolik yuz berdi</source>
        <translation>Xatolik</translation>
    </message>
    <message>
        <source>Hamma maydonlarni to'ldiring</source>
        <translation>Maydonlar to'ldirilmagan</translation>
    </message>
    <message>
        <source>Bunday foydalanuvchi tarmoqda mavjud</source>
        <translation>Bunday foydalanuvchi mavjud</translation>
    </message>
    <message>
        <source>Parollar mos emas</source>
        <translation>Parollar mos kelishi kerak</translation>
    </message>
    <message>
        <source>Login yoki parol xato</source>
        <translation>Login yoki parol xato kiritilgan</translation>
    </message>
    <message>
        <source>Telefon raqamingizga sms yuborildi</source>
        <translation>Ko'rsatilgan mobil telefonga sms orqali kod yuborildi</translation>
    </message>
    <message>
        <source>SMS kod xato</source>
        <translation>Tasdiqlash kodi xato</translation>
    </message>
    <message>
        <source>Foydalanuvchi bloklangan</source>
        <translation>Shaxsiy kabinetingiz yopib qo'yilgan. Iltimos, nashriyot maʼmuriyatiga yozing: admin@vadrix.uz</translation>
    </message>
    <message>
        <source>Интернетга уланганмисиз? Текшириб кўринг.</source>
        <translation>Internetga ulanganmisiz? Tekshirib ko'ring.</translation>
    </message>
    <message>
        <source>Kerakli ma'lumotlar email adresingizga jo'natildi</source>
        <translation>Parolni tiklash uchun xabar quyidagi manzilga yuborildi. Iltimos, elektron pochtangizni tekshiring</translation>
    </message>
    <message>
        <source>Mobil telefoningizga SMS yuborildi</source>
        <translation>Ko'rsatilgan mobil telefonga sms orqali kod yuborildi</translation>
    </message>
    <message>
        <source>Xatolik yuz berdi</source>
        <translation>Xatolik yuz berdi</translation>
    </message>
    <message>
        <source>Bunday emailli foydalanuvchi topilmadi</source>
        <translation>Bunday foydalanuvchi mavjud emas</translation>
    </message>
    <message>
        <source>Parolni tiklash haqidagi ma'lumot foydalanuvchi emailiga muvaffaqiyatli jo`natildi</source>
        <translation>Parolni tiklash uchun xabar ko'rsatilgan manzilga yuborildi. Iltimos, elektron pochtangizni tekshiring</translation>
    </message>
    <message>
        <source>Ношир сервери ҳозир жавоб бермаяпти. Интернет ишлаяпти: бироздан сўнг қайта уриниб кўринг.</source>
        <translation>Noshir serveri hozir javob bermayapti. Internet ishlayapti: birozdan so'ng qayta urinib ko'ring.</translation>
    </message>
</context>
<context>
    <name>PurchaseDialog</name>
    <message>
        <source>Тўлов саҳифаси браузерда очилди.</source>
        <translation>To'lov sahifasi brauzerda ochildi.</translation>
    </message>
    <message>
        <source>Браузер очилмади: манзилни нусхалаб, браузерга қўйинг.</source>
        <translation>Brauzer ochilmadi: manzilni nusxalab, brauzerga qo'ying.</translation>
    </message>
    <message>
        <source>Тўловдан сўнг китоб «Сотиб олинган» бўлади ва уни шу ердан юклаб олишингиз мумкин.</source>
        <translation>To'lovdan so'ng kitob “Sotib olingan” bo'ladi va uni shu yerdan yuklab olishingiz mumkin.</translation>
    </message>
    <message>
        <source>Манзил нусхаланди.</source>
        <translation>Manzil nusxalandi.</translation>
    </message>
    <message>
        <source>Нусхалаш</source>
        <translation>Nusxalash</translation>
    </message>
    <message>
        <source>Очиш</source>
        <translation>Ochish</translation>
    </message>
    <message>
        <source>Ёпиш</source>
        <translation>Yopish</translation>
    </message>
    <message>
        <source> сўм</source>
        <translation> so'm</translation>
    </message>
</context>
<context>
    <name>ProfilePage</name>
    <message>
        <source>Профил</source>
        <translation>Profil</translation>
    </message>
    <message>
        <source>Исм</source>
        <translation>Ism</translation>
    </message>
    <message>
        <source>Э-почта</source>
        <translation>E-pochta</translation>
    </message>
    <message>
        <source>Телефон</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <source>Шаҳар</source>
        <translation>Shahar</translation>
    </message>
    <message>
        <source>Тизимдан чиқиш</source>
        <translation>Tizimdan chiqish</translation>
    </message>
</context>
<context>
    <name>NoteDialog</name>
    <message>
        <source>Изоҳ: </source>
        <translation>Izoh: </translation>
    </message>
    <message>
        <source>Ҳадис ҳақидаги фикрингиз…</source>
        <translation>Hadis haqidagi fikringiz…</translation>
    </message>
    <message>
        <source>Изоҳ жуда узун: қисқартиринг.</source>
        <translation>Izoh juda uzun: qisqartiring.</translation>
    </message>
    <message>
        <source>Ctrl+Enter — сақлаш. Изоҳ бошқа компьютерларингизда ҳам кўринади.</source>
        <translation>Ctrl+Enter — saqlash. Izoh boshqa kompyuterlaringizda ham ko'rinadi.</translation>
    </message>
    <message>
        <source>Ўчириш</source>
        <translation>O'chirish</translation>
    </message>
    <message>
        <source>Сақлаш</source>
        <translation>Saqlash</translation>
    </message>
    <message>
        <source>Бекор қилиш</source>
        <translation>Bekor qilish</translation>
    </message>
</context>
<context>
    <name>IntroItemListPage</name>
    <message>
        <source>Бу сўз бўйича мақола топилмади</source>
        <translation>Bu so'z bo'yicha maqola topilmadi</translation>
    </message>
</context>
</TS>
